#include "engine/presets/preset_file.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

#include "engine/presets/preset_names.h"
#include "engine/presets/utf16_text.h"
#include "engine/settings/settings_record.h"

namespace lumivex {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kRootKey[] = "HKEY_CURRENT_USER\\";
constexpr char kRootKeyShort[] = "HKCU\\";
// Longest part of a physical line that the reader keeps; no preset line
// comes near it, and longer lines only need their hex bytes counted.
constexpr size_t kKeptLineLength = 64 * 1024;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ansiEqualIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// One physical line, CR LF or LF ended. Keeps at most kKeptLineLength
// characters but remembers the last non-blank character of the whole line,
// which decides whether a hex value continues on the next line.
struct PhysicalLine {
  std::string text;
  bool cut = false;
  char lastNonBlank = 0;
};

bool readPhysicalLine(std::streambuf& in, PhysicalLine& line) {
  line.text.clear();
  line.cut = false;
  line.lastNonBlank = 0;
  bool any = false;
  for (;;) {
    const int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) return any;
    any = true;
    if (c == '\n') break;
    // A CR that ends the line is no part of it, nor of the kept length.
    if (c == '\r' && in.sgetc() == '\n') continue;
    const char ch = static_cast<char>(c);
    if (line.text.size() < kKeptLineLength) {
      line.text.push_back(ch);
    } else {
      line.cut = true;
    }
    if (!isBlank(ch) && ch != '\r') line.lastNonBlank = ch;
  }
  return true;
}

// Bytes of a hex value, counted in full but kept only up to one record.
struct HexBytes {
  PresetValue* value;
  bool bad = false;

  // Parses one piece of comma-separated bytes; true when the piece asks for
  // a continuation line (ends with a backslash).
  bool parse(std::string_view piece, bool cut, char lastNonBlank) {
    const bool continues = lastNonBlank == '\\';
    piece = trimmed(piece);
    if (!cut && continues && !piece.empty()) piece.remove_suffix(1);
    if (cut) bad = true;  // a cut line can end inside a byte
    size_t start = 0;
    while (start <= piece.size()) {
      size_t comma = piece.find(',', start);
      const bool last = comma == std::string_view::npos;
      if (last) comma = piece.size();
      const std::string_view token = trimmed(piece.substr(start, comma - start));
      if (token.empty()) {
        if (!last) bad = true;  // ",," or a leading comma
      } else {
        addToken(token);
      }
      if (last) break;
      start = comma + 1;
    }
    return continues;
  }

  void addToken(std::string_view token) {
    int v = 0;
    if (token.size() > 2) bad = true;
    for (char c : token.substr(0, 2)) {
      const int d = hexDigit(c);
      if (d < 0) bad = true;
      v = v * 16 + std::max(d, 0);
    }
    if (value->dataLength < sizeof value->data) value->data[value->dataLength] = static_cast<uint8_t>(v);
    ++value->dataLength;
  }
};

// Parses the quoted name at the start of s; returns the rest after the
// closing quote, or false when the quote is not closed.
bool parseName(std::string_view s, std::string& name, std::string_view& rest) {
  name.clear();
  for (size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      rest = s.substr(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      name.push_back(s[++i]);
    } else {
      name.push_back(c);
    }
  }
  return false;
}

enum class DataKind { Binary, OtherHex, Other, Delete, Malformed };

DataKind dataKind(std::string_view& data) {
  if (data == "-") return DataKind::Delete;
  if (startsWithIgnoringCase(data, "hex:")) {
    data.remove_prefix(4);
    return DataKind::Binary;
  }
  if (startsWithIgnoringCase(data, "hex(")) {
    const size_t close = data.find("):");
    if (close == std::string_view::npos) return DataKind::Malformed;
    const std::string_view type = data.substr(4, close - 4);
    data.remove_prefix(close + 2);
    return (type == "3" || type == "03") ? DataKind::Binary : DataKind::OtherHex;
  }
  if (startsWithIgnoringCase(data, "dword:") || (!data.empty() && data.front() == '"')) return DataKind::Other;
  return DataKind::Malformed;
}

class PresetFileReader {
 public:
  PresetFileReader(std::streambuf& in, std::string_view keyPath, std::vector<FilePreset>& presets)
      : in_(in), keyPath_(keyPath), presets_(presets) {}

  void run() {
    PhysicalLine line;
    bool pending = readPhysicalLine(in_, line);
    while (pending) {
      handleLine(line);
      // A value that asked for a continuation may have stopped at a section
      // header, which then starts the next round.
      if (held_) {
        line = std::move(*held_);
        held_.reset();
      } else {
        pending = readPhysicalLine(in_, line);
      }
    }
    // Values deleted again are dropped; the others keep their first place.
    // Compacted in place: a file of a million names holds no second copy.
    index_ = {};
    size_t kept = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
      if (deleted_[i]) continue;
      if (kept != i) values_[kept] = std::move(values_[i]);
      ++kept;
    }
    values_.resize(kept);
    presets_ = std::move(values_);
  }

 private:
  void handleLine(const PhysicalLine& line) {
    const std::string_view text = trimmed(line.text);
    if (text.empty() || text.front() == ';') return;
    if (text.front() == '[') {
      handleSection(text);
    } else if (inKey_ && (text.front() == '"' || text.front() == '@')) {
      handleValue(line, text);
    }
  }

  // The section of the filter key, or a deletion of it or of a key above it.
  void handleSection(std::string_view text) {
    const size_t close = text.rfind(']');
    std::string_view key = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    const bool deletion = !key.empty() && key.front() == '-';
    if (deletion) key.remove_prefix(1);
    inKey_ = false;
    std::string_view path;
    if (startsWithIgnoringCase(key, kRootKey)) {
      path = key.substr(sizeof kRootKey - 1);
    } else if (startsWithIgnoringCase(key, kRootKeyShort)) {
      path = key.substr(sizeof kRootKeyShort - 1);
    } else {
      return;
    }
    if (!deletion) {
      inKey_ = ansiEqualIgnoringCase(path, keyPath_);
      return;
    }
    const bool coversKey = startsWithIgnoringCase(keyPath_, path) &&
                           (path.size() == keyPath_.size() || keyPath_[path.size()] == '\\');
    if (coversKey) removeAll();
  }

  void handleValue(const PhysicalLine& line, std::string_view text) {
    PresetValue value;
    std::string_view rest;
    if (text.front() == '@') {
      rest = text.substr(1);
    } else if (!parseName(text, value.name, rest)) {
      return;
    }
    rest = trimmed(rest);
    if (rest.empty() || rest.front() != '=') return;
    rest = trimmed(rest.substr(1));
    switch (const DataKind kind = dataKind(rest)) {
      case DataKind::Delete: remove(value.name); return;
      case DataKind::Malformed: return;
      case DataKind::Other: store(value); return;
      case DataKind::Binary:
      case DataKind::OtherHex: {
        value.binary = kind == DataKind::Binary;
        HexBytes bytes{&value};
        bool more = bytes.parse(rest, line.cut, line.lastNonBlank);
        PhysicalLine next;
        while (more && readPhysicalLine(in_, next)) {
          // A continuation never crosses into another section: the header
          // ends the value, as the end of the file would, and is read as a
          // header.
          const std::string_view t = trimmed(next.text);
          if (!t.empty() && t.front() == '[') {
            held_ = std::move(next);
            break;
          }
          more = bytes.parse(next.text, next.cut, next.lastNonBlank);
        }
        if (bytes.bad) return;  // the registry editor refuses such a line
        store(value);
        return;
      }
    }
  }

  // An import overwrites a value of the same name, so the last one counts;
  // names are found through their folded form, so a file of many names
  // reads in time proportional to its size.
  void store(const PresetValue& value) {
    const auto [at, added] = index_.try_emplace(ansiFolded(value.name), values_.size());
    if (added) {
      values_.emplace_back();
      deleted_.push_back(false);
    }
    FilePreset& slot = values_[at->second];
    slot.value = value;
    slot.mark = presetMark(value);
  }

  void remove(const std::string& name) {
    const auto at = index_.find(ansiFolded(name));
    if (at == index_.end()) return;
    deleted_[at->second] = true;
    index_.erase(at);
  }

  void removeAll() {
    values_.clear();
    deleted_.clear();
    index_.clear();
  }

  std::streambuf& in_;
  std::string_view keyPath_;
  std::vector<FilePreset>& presets_;
  std::vector<FilePreset> values_;
  std::vector<bool> deleted_;
  std::unordered_map<std::string, size_t> index_;  // folded name -> place in values_
  std::optional<PhysicalLine> held_;               // a header that ended a continued value
  bool inKey_ = false;
};

bool checkHeader(std::streambuf& in, std::string& error) {
  PhysicalLine first;
  if (!readPhysicalLine(in, first)) {
    error = "empty file, not a registry script";
    return false;
  }
  std::string_view text = first.text;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  text = trimmed(text);
  if (text != "REGEDIT4" && text != "Windows Registry Editor Version 5.00") {
    error = "not a registry script (it does not begin with REGEDIT4)";
    return false;
  }
  return true;
}

}  // namespace

std::string presetFileHeader(std::string_view keyPath) {
  return std::string("REGEDIT4") + kLineEnd + kLineEnd + kLineEnd + "[HKEY_CURRENT_USER\\" + std::string(keyPath) +
         "]" + kLineEnd + kLineEnd;
}

bool isExportable(const PresetValue& value) {
  if (!isPresetRecordValue(value)) return false;
  return std::none_of(value.name.begin(), value.name.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

std::string presetFileLine(const PresetValue& value) {
  std::string line = "\"";
  for (char c : value.name) {
    if (c == '"' || c == '\\') line.push_back('\\');
    line.push_back(c);
  }
  line += "\"=hex:";
  char hex[4];
  for (int i = 0; i < kRecordLength; ++i) {
    std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", unsigned(value.data[i]));
    line += hex;
  }
  return line + kLineEnd;
}

bool readPresetFile(std::istream& in, std::string_view keyPath, std::vector<FilePreset>& presets,
                    std::string& error) {
  presets.clear();
  std::streambuf* buffer = in.rdbuf();
  if (!buffer) {
    error = "cannot read the file";
    return false;
  }
  // The registry editor's own exports are UTF-16; their names are read in
  // the code page the dialog sees them in.
  std::istringstream decoded;
  if (buffer->sgetc() == 0xFF) {
    std::string bytes(std::istreambuf_iterator<char>(buffer), std::istreambuf_iterator<char>{});
    decoded.str(isUtf16LeText(bytes) ? utf16LeToAnsi(bytes) : std::move(bytes));
    buffer = decoded.rdbuf();
  }
  if (!checkHeader(*buffer, error)) return false;
  PresetFileReader(*buffer, keyPath, presets).run();
  return true;
}

}  // namespace lumivex
