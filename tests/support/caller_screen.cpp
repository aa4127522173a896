/*
 * Turns a byte stream into a grid of 25 rows by 80 columns. Feed takes one byte at a time: it
 * gathers escape sequences in pending_ for Sequence, carries out control codes, and sends other
 * bytes to Put, by way of PutUtf8 for a UTF-8 caller. The half-finished state is kept in members,
 * so a stream may be split between two Feed calls at any byte. Rows and columns count from 1, and
 * column_ may stand at 81 after a full row.
 */
#include "tests/support/caller_screen.h"

#include <algorithm>
#include <cstdlib>

#include "session/code_page_437.h"

namespace e2e {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The numeric parameters of a sequence; missing ones are 0.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  std::string current;
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(std::atoi(current.c_str()));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last number has no ';' after it. It is pushed even when empty, so the result has at least
  // one element and Sequence may read n[0] unchecked.
  numbers.push_back(std::atoi(current.c_str()));
  return numbers;
}

}  // namespace

CallerScreen::CallerScreen(bool utf8) : CallerScreen(utf8 ? TerminalModel::SysopUtf8 : TerminalModel::Cp437) {}

CallerScreen::CallerScreen(TerminalModel model) : rows_(kRows, std::string(kColumns, ' ')), model_(model) {}

std::string CallerScreen::TakeAnswers() {
  std::string answers;
  // The swap leaves the member empty, so an answer is handed out once.
  answers.swap(answers_);
  return answers;
}

// A byte of a UTF-8 stream: a whole character takes one cell, as the code page
// 437 character with its glyph ('?' for one that has none); a byte that breaks
// the encoding takes one as '#'. Overlong forms are not looked for.
void CallerScreen::PutUtf8(unsigned char c) {
  // Each continuation byte adds six bits: E2 95 94 gathers 2h, then 95h, then 2554h, and the
  // character is put when none is missing.
  if ((c & 0xC0) == 0x80 && missing_ > 0) {
    code_ = (code_ << 6) | (c & 0x3Fu);
    if (--missing_ == 0) Put(static_cast<char>(vantrell::Cp437FromCodePoint(code_)));
    return;
  }
  // The sequence was cut short. It shows as one '#', and the byte at hand is then judged on its
  // own: C3 41 gives "#A".
  if (missing_ > 0) {
    ++malformed_;
    Put('#');
    missing_ = 0;
  }
  if (c < 0x80) {
    Put(static_cast<char>(c));
  } else if (c >= 0xC2 && c <= 0xF4) {
    missing_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    // Masks off the length marker of the lead byte: 1Fh, 0Fh or 07h for one, two or three bytes to
    // come.
    code_ = c & (0x3Fu >> missing_);
  } else {
    ++malformed_;
    Put('#');
  }
}

void CallerScreen::Clear() {
  rows_.assign(kRows, std::string(kColumns, ' '));
  row_ = column_ = 1;
}

// The column is kept, since CR alone returns to the left. On the last row the top row is dropped
// and a blank one added, so rows_ keeps its 25 entries.
void CallerScreen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  rows_.erase(rows_.begin());
  rows_.push_back(std::string(kColumns, ' '));
}

void CallerScreen::Put(char c) {
  // The wrap waits for the next character. Filling column 80 of row 25 therefore does not scroll
  // yet, and a CR at that point stays on the same row.
  if (column_ > kColumns) {
    column_ = 1;
    LineFeed();
  }
  rows_[row_ - 1][column_ - 1] = c;
  ++column_;
}

void CallerScreen::Sequence(std::string_view parameters, char final) {
  std::vector<int> n = Numbers(parameters);
  // A missing or zero count moves by one, so ESC [A and ESC [0A do the same.
  int count = std::max(1, n[0]);
  switch (final) {
    case 'H':
    case 'f':
      // Positions beyond the grid stop at its edge, which keeps the indexing in Put valid: 30;90
      // becomes row 25, column 80.
      row_ = std::clamp(std::max(1, n[0]), 1, kRows);
      column_ = std::clamp(n.size() > 1 ? std::max(1, n[1]) : 1, 1, kColumns);
      break;
    case 'J':
      if (model_ == TerminalModel::Utf8Caller) {
        // Such a terminal clears and leaves the cursor where it was.
        int row = row_, column = column_;
        // Clear also homes the cursor, hence the saved position.
        Clear();
        row_ = row;
        column_ = column;
      } else {
        Clear();
      }
      break;
    case 'n':
      if (n[0] == 6) answers_ += "\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R";
      break;
    case 'K':
      // After a full row column_ is 81, so the loop does not run and the row stays.
      for (int c = column_; c <= kColumns; ++c) rows_[row_ - 1][c - 1] = ' ';
      break;
    case 'A': row_ = std::max(1, row_ - count); break;
    case 'B': row_ = std::min(kRows, row_ + count); break;
    case 'C': column_ = std::min(kColumns, column_ + count); break;
    case 'D': column_ = std::max(1, column_ - count); break;
    default: break;  // colours and the rest change no character
  }
}

void CallerScreen::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (!pending_.empty()) {
      pending_ += c;
      if (pending_.size() == 2 && c != '[') {
        pending_.clear();  // not a control sequence; drop the pair
      } else if (pending_.size() > 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        // Strips ESC and '[' in front and the final letter behind: ESC [10;5H has 7 bytes, and the
        // 4 from index 2 are "10;5".
        Sequence(std::string_view(pending_).substr(2, pending_.size() - 3), c);
        pending_.clear();
      } else if (pending_.size() > 32) {
        // Gives up at 33 bytes without a final letter; otherwise a broken sequence would go on
        // swallowing text.
        pending_.clear();
      }
      continue;
    }
    switch (c) {
      case '\x1b': pending_ = c; break;
      case '\r': column_ = 1; break;
      case '\n': LineFeed(); break;
      case '\b': column_ = std::max(1, column_ - 1); break;
      case '\f':
        if (model_ == TerminalModel::Utf8Caller)
          LineFeed();
        else
          Clear();
        break;
      case '\a': break;
      default:
        if (model_ == TerminalModel::Utf8Caller) {
          PutUtf8(static_cast<unsigned char>(c));
        } else if (model_ == TerminalModel::SysopUtf8 && (static_cast<unsigned char>(c) & 0x80) != 0) {
          // A lead byte takes the cell; continuation bytes (10xxxxxx) none.
          if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) Put('?');
        } else {
          Put(c);
        }
        break;
    }
  }
}

std::string CallerScreen::Row(int row) const {
  std::string text = rows_.at(static_cast<std::size_t>(row - 1));
  // For a blank row the search gives npos, and npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CallerScreen::Text(int row, int column, int length) const {
  return rows_.at(static_cast<std::size_t>(row - 1)).substr(static_cast<std::size_t>(column - 1),
                                                           static_cast<std::size_t>(length));
}

std::string CallerScreen::Dump() const {
  std::string dump;
  for (int row = 1; row <= kRows; ++row) dump += (row < 10 ? " " : "") + std::to_string(row) + "|" + Row(row) + "\n";
  return dump;
}

CallerScreen ScreenOf(std::string_view bytes, bool utf8) {
  CallerScreen screen(utf8);
  screen.Feed(bytes);
  return screen;
}

CallerScreen ScreenOf(std::string_view bytes, TerminalModel model) {
  CallerScreen screen(model);
  screen.Feed(bytes);
  return screen;
}

}  // namespace e2e
