// The object-save record: what Save() of a class writes of the properties that differ from a fresh object,
// and Load() reads back. Layout: "O", a 2-byte length of the rest, a 2-byte class-name length, the class
// name, a 2-byte property count, then per property a 2-byte name length, the name, a type letter ("C" text,
// "L" ".T." or ".F.", "N" a number as text, "A" an array, "O" an object in its own save form), a 2-byte
// length and the value. Two-byte numbers are unsigned, low byte first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::classes {

struct SavedProperty {
  std::string cName;
  char cType = 'C';
  std::string cValue;
};

struct SavedObject {
  std::string cClassName;
  std::vector<SavedProperty> aProperties;
};

// The record; a part longer than 65535 bytes cannot be written (std::nullopt).
std::optional<std::string> OBJSAVE(const SavedObject& oObj);
// The record read back; std::nullopt when the text is not a whole record.
std::optional<SavedObject> OBJLOAD(std::string_view cRecord);

}  // namespace kv::classes
