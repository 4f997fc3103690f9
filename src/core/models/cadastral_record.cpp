/*
 * Builds both text forms by joining the number with the path text, leaving the record unchanged.
 */
#include "models/cadastral_record.hpp"

namespace morwick {

std::string CadastralRecord::to_string() const { return "Кадастровый номер: " + number_ + ", файл: " + file_path(); }

std::string CadastralRecord::debug_string() const {
  return "CadastralRecord('" + number_ + "', '" + file_path() + "')";
}

}  // namespace morwick
