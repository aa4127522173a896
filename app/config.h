// VANTRELL.CFG: the three settings (board, drop-file directory, message base).
#pragma once

void ReadConfig();
