// One cadastral number paired with the path of the XML file in which it was found.
#pragma once

#include <memory>
#include <string>

namespace morwick {

class CadastralRecord {
 public:
  CadastralRecord(std::string number, std::string file_path)
      : number_(std::move(number)), file_path_(std::make_shared<const std::string>(std::move(file_path))) {}
  // The records of one file share its path: a scan keeps a record per number and file,
  // and the path is usually the longer text.
  CadastralRecord(std::string number, std::shared_ptr<const std::string> file_path)
      : number_(std::move(number)), file_path_(std::move(file_path)) {}

  const std::string& number() const { return number_; }
  const std::string& file_path() const { return *file_path_; }

  // The record's interface requires both text forms; nothing in the program reads them.
  // "Кадастровый номер: {number}, файл: {file_path}"
  std::string to_string() const;
  // "CadastralRecord('{number}', '{file_path}')"
  std::string debug_string() const;

  friend bool operator==(const CadastralRecord& a, const CadastralRecord& b) {
    return a.number() == b.number() && a.file_path() == b.file_path();
  }

 private:
  std::string number_;
  std::shared_ptr<const std::string> file_path_;
};

}  // namespace morwick
