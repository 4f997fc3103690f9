// The fixed texts of the desktop window: labels, buttons, titles and messages, as UTF-8.
#pragma once

namespace morwick::gui {

// Holds the Russian wording of the desktop window in one place, as compile-time constants with no
// logic or state. Each constant points to a zero-terminated literal that lives as long as the
// program, so nobody frees or copies it for safekeeping. The literals hold Cyrillic and pictures
// as multi-byte UTF-8, so they must be compiled with a UTF-8 execution character set and decoded
// as UTF-8, not Latin-1. Several texts depend on each other: the help message quotes button labels
// and the default folder, and some messages end in a space or line feed because a path follows.
inline constexpr const char* kWindowTitle = "Morwick";
inline constexpr const char* kTitleText =
    "🏗️ Парсер кадастровых номеров из XML файлов";
inline constexpr const char* kXmlLabelText = "📁 Директория с XML файлами:";
inline constexpr const char* kExcelLabelText = "📊 Excel файл со списком номеров (опционально):";
// The help message also names the 'results' folder beside the program, so a new default has to be
// changed in both texts.
inline constexpr const char* kInfoText = "💾 Результаты будут сохранены в папке 'results' рядом с программой";
// The help message quotes this label without its picture in step 3; reword both together.
inline constexpr const char* kStartButtonText = "🚀 Начать обработку";
inline constexpr const char* kHelpButtonText = "ℹ️ Справка";

inline constexpr const char* kExcelChooserTitle = "Выберите Excel файл";
// Qt file dialogs take the patterns between the brackets, separated by spaces, and show the words
// before them to the person. Another extension goes inside the brackets.
inline constexpr const char* kExcelFilter = "Excel files (*.xlsx *.xls)";
// Qt expects two semicolons between filters given in one string. Neither filter text contains
// them, so code that joins the two has to add them.
inline constexpr const char* kAllFilesFilter = "All files (*.*)";

inline constexpr const char* kHelpTitle = "Справка";

inline constexpr const char* kProgressTitle = "Обработка файлов";
inline constexpr const char* kProgressInitialText = "Инициализация...";
// The help message tells the person to press «Отмена», so the label and that paragraph must stay
// the same word.
inline constexpr const char* kCancelButtonText = "Отмена";

// Asks whether to interrupt the processing, so "yes" means stop and "no" means carry on; a
// rewording that turns the question round would also swap the meaning of the answers.
inline constexpr const char* kStopRunQuestion = "Обработка ещё идёт. Прервать её?";

// Quoted in the help message without the picture, as «Открыть папку результатов».
inline constexpr const char* kOpenResultsButtonText = "📂 Открыть папку результатов";
// When no file manager opens it: the folder's path follows, for the person to open it.
inline constexpr const char* kFolderNotOpenedText = "Не удалось открыть папку результатов. Откройте её вручную:\n";

// The results folder: the line under the fields names it, and a button beside it changes it.
inline constexpr const char* kChosenResultsText = "💾 Результаты будут сохранены в папке ";
// Ends in the single ellipsis character, not three full stops, exactly as the help message quotes
// it.
inline constexpr const char* kChangeResultsButtonText = "Изменить…";
// The trailing space separates the sentence from the folder path that follows it.
inline constexpr const char* kResultsFolderFailedText = "Не удалось создать папку результатов ";
inline constexpr const char* kChooseOtherFolderText = "Выбрать другую папку…";

// The help message: the first line empty, the last four spaces with no line feed after it.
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
    // Each paragraph below is one line: the message box wraps it to its width.
    "📂 Папку результатов можно сменить кнопкой «Изменить…» под полями; выбранная папка "
    "запоминается. Отчет processing_report.txt лежит в папке результатов, а итоговое "
    "сообщение открывает ее кнопкой «Открыть папку результатов».\n"
    "\n"
    "⚠️ Итоговое сообщение называет числа: "
    "сколько файлов и архивов пропущено (не читаются, повреждены, "
    "скачаны не полностью), сколько файлов не удалось записать, "
    "сколько номеров дал список и сколько из них не найдено. "
    "Имена этих файлов и номеров с причинами перечислены в конце "
    "отчета processing_report.txt.\n"
    "\n"
    "📦 ZIP архивы (выгрузки Росреестра, также вложенные друг в друга) читаются без "
    "распаковки; подпись документа (.sig, .sgn, .p7s) копируется рядом с каждой его копией.\n"
    "\n"
    "🔗 Копии одного документа хранят его байты на диске один раз (жесткие ссылки): "
    "правка одной копии меняет и остальные ее копии, а ZIP архив результатов содержит "
    "полные копии и может оказаться больше самой папки.\n"
    "\n"
    "🗂 Реестр documents_register.xlsx: строка на каждый номер "
    "каждого документа — документ, его вид, дата и номер, "
    "отметка новейшего, имя копии, подпись, кто и когда подписал.\n"
    "\n"
    "🔏 Подпись каждого документа проверяется по его байтам: «действительна» значит, "
    "что подпись сделана ключом ее подписанта и документ с тех пор не изменен; цепочка "
    "сертификатов до корневого удостоверяющего центра не проверяется.\n"
    "\n"
    "⛔ Кнопка «Отмена» останавливает обработку перед следующим файлом; готовые копии "
    "и отчет о сделанном остаются.\n"
    "\n"
    "🔁 При повторной обработке в ту же папку копии сохраняют свои имена и никогда не ложатся "
    "рядом с чужой подписью; неизмененные копии, реестр, отчет и обновленный список не "
    "переписываются; файлы прежних обработок "
    "не удаляются, отчет называет каждый.\n"
    "\n"
    "⚡ Поддерживаемые форматы номеров: XX:XX:XXXXXXX:XXX\n"
    "    ";

}  // namespace morwick::gui
