// The fixed texts of the desktop window: labels, buttons, titles and messages, as UTF-8.
#pragma once

namespace morwick::gui {

inline constexpr const char* kWindowTitle = "Morwick";
inline constexpr const char* kTitleText =
    "🏗️ Парсер кадастровых номеров из XML файлов";
inline constexpr const char* kXmlLabelText = "📁 Директория с XML файлами:";
inline constexpr const char* kExcelLabelText = "📊 Excel файл со списком номеров (опционально):";
inline constexpr const char* kInfoText = "💾 Результаты будут сохранены в папке 'results' рядом с программой";
inline constexpr const char* kStartButtonText = "🚀 Начать обработку";
inline constexpr const char* kHelpButtonText = "ℹ️ Справка";

inline constexpr const char* kExcelChooserTitle = "Выберите Excel файл";
inline constexpr const char* kExcelFilter = "Excel files (*.xlsx *.xls)";
inline constexpr const char* kAllFilesFilter = "All files (*.*)";

inline constexpr const char* kHelpTitle = "Справка";

inline constexpr const char* kProgressTitle = "Обработка файлов";
inline constexpr const char* kProgressInitialText = "Инициализация...";

// The help message: 25 lines, the first empty, the last four spaces with no line feed after it.
inline constexpr const char* kHelpText =
    "\n"
    "🔍 Инструкция по использованию:\n"
    "\n"
    "1. Выберите директорию с XML файлами\n"
    "2. (Опционально) Выберите Excel файл со списком кадастровых номеров\n"
    "3. Нажмите \"Начать обработку\"\n"
    "\n"
    "📋 Программа выполнит:\n"
    "• Поиск всех XML файлов в указанной директории\n"
    "• Извлечение кадастровых номеров из файлов\n"
    "• Организацию файлов по номерам\n"
    "• Обновление Excel файла (если указан) с дополнительными колонками:\n"
    "  - Найденные файлы (где обнаружен номер)\n"
    "  - Смежные кадастровые номера (из тех же файлов)\n"
    "  - Кадастровый блок (первые 3 части номера)\n"
    "• Создание подробного отчета\n"
    "\n"
    "📁 Результаты сохраняются в папке 'results' рядом с программой:\n"
    "• all_xml_files/ - ВСЕ найденные XML файлы с кадастровыми номерами\n"
    "• matching_cadastral_files/ - файлы с номерами из Excel списка\n"
    "• updated_cadastral_list.xlsx - обновленный Excel (если указан)\n"
    "• processing_report.txt - подробный отчет\n"
    "\n"
    "⚡ Поддерживаемые форматы номеров: XX:XX:XXXXXXX:XXX\n"
    "    ";

}  // namespace morwick::gui
