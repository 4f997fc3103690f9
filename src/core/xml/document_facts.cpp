/*
 * Turns the candidate elements noted during a streaming read into a document's kind, date and
 * registry number. The name of the root element selects a row of a fixed table, and that row says
 * where below the root the date and the number stand. While reading, may_hold_fact is a loose
 * filter that can judge an element without knowing its root; whole_path_of then completes the
 * paths of a reader that started partway through. document_facts_from decides last, on whole paths
 * only, so candidates must be completed and put in document order before they reach it.
 */
#include "xml/document_facts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "text/unicode_text.hpp"

namespace morwick {
namespace {

// Where a family keeps its facts, below the root.
struct FactPlaces {
  std::array<std::string_view, 3> date;
  std::array<std::string_view, 3> number;
  // Places of two names leave the third slot empty, so the arrays must be cut to this length
  // before comparing; otherwise the empty name would count as a level.
  std::size_t depth = 0;  // names in each place
};

constexpr FactPlaces kNewPlaces = {{"details_statement", "group_top_requisites", "date_formation"},
                                   {"details_statement", "group_top_requisites", "registration_number"},
                                   3};
constexpr FactPlaces kOldPlaces = {{"CertificationDoc", "Date"}, {"CertificationDoc", "Number"}, 2};
constexpr FactPlaces kOldPlanPlaces = {
    {"Package", "Certification_Doc", "Date"}, {"Package", "Certification_Doc", "Number"}, 3};
// These hold no fact themselves: their presence under kOldPlanRoot is what tells the kind.
constexpr std::array<std::string_view, 2> kOldPlanBlocks = {"Package", "Cadastral_Blocks"};

struct Family {
  std::string_view root;
  std::string_view kind;
  // Null when the root is unknown, and then neither date nor number is looked for.
  const FactPlaces* places;
};

constexpr std::string_view kPlanOfTerritory = "Кадастровый план территории";

// Roots are matched exactly and case-sensitively. The array size is written out, so a new row
// needs it raised too.
constexpr std::array<Family, 22> kFamilies = {{
    {"extract_about_property_land", "Выписка из ЕГРН об объекте недвижимости (земельный участок)", &kNewPlaces},
    {"extract_about_property_build", "Выписка из ЕГРН об объекте недвижимости (здание)", &kNewPlaces},
    {"extract_about_property_construction", "Выписка из ЕГРН об объекте недвижимости (сооружение)", &kNewPlaces},
    {"extract_about_property_room", "Выписка из ЕГРН об объекте недвижимости (помещение)", &kNewPlaces},
    {"extract_about_property_car_parking_space", "Выписка из ЕГРН об объекте недвижимости (машино-место)", &kNewPlaces},
    {"extract_about_property_under_construction",
     "Выписка из ЕГРН об объекте недвижимости (объект незавершённого строительства)", &kNewPlaces},
    {"extract_about_property_unified_real_estate_complex",
     "Выписка из ЕГРН об объекте недвижимости (единый недвижимый комплекс)", &kNewPlaces},
    {"extract_base_params_land",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (земельный участок)", &kNewPlaces},
    {"extract_base_params_build", "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (здание)",
     &kNewPlaces},
    {"extract_base_params_construction",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (сооружение)", &kNewPlaces},
    {"extract_base_params_room", "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (помещение)",
     &kNewPlaces},
    {"extract_base_params_car_parking_space",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (машино-место)", &kNewPlaces},
    {"extract_base_params_under_construction",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (объект незавершённого "
     "строительства)",
     &kNewPlaces},
    {"extract_base_params_unified_real_estate_complex",
     "Выписка из ЕГРН об основных характеристиках и зарегистрированных правах (единый недвижимый комплекс)",
     &kNewPlaces},
    {"extract_cadastral_plan_territory", kPlanOfTerritory, &kNewPlaces},
    {"extract_about_boundary", "Выписка из ЕГРН о границе", &kNewPlaces},
    {"extract_about_zone", "Выписка из ЕГРН о зоне", &kNewPlaces},
    {"KVZU", "Кадастровая выписка о земельном участке", &kOldPlaces},
    {"KPZU", "Кадастровый паспорт земельного участка", &kOldPlaces},
    {"KVOKS", "Кадастровая выписка об объекте капитального строительства", &kOldPlaces},
    {"KPOKS", "Кадастровый паспорт объекта капитального строительства", &kOldPlaces},
    {"KPT", kPlanOfTerritory, &kOldPlaces},
}};

constexpr std::string_view kTransferRightsPrefix = "extract_transfer_rights_";
constexpr std::string_view kTransferRightsKind = "Выписка из ЕГРН о переходе прав";
// Its kind is told by its blocks: the same root holds other packages too.
constexpr std::string_view kOldPlanRoot = "Region_Cadastr";

// Exact names are tried first, then prefixes. The returned root may view the argument, so it must
// not outlive it, while the kind always views a constant.
Family family_of(std::string_view root) {
  for (const Family& family : kFamilies) {
    if (family.root == root) return family;
  }
  // Must precede the general "extract_" test, which these roots would also pass and so lose their
  // kind.
  if (root.starts_with(kTransferRightsPrefix)) return {root, kTransferRightsKind, &kNewPlaces};
  if (root == kOldPlanRoot) return {root, {}, &kOldPlanPlaces};
  // A newer extract not named above still keeps its facts where the others do.
  if (root.starts_with("extract_")) return {root, {}, &kNewPlaces};
  return {root, {}, nullptr};
}

// Whether a whole path is the root followed by `below`.
bool is_at(const std::vector<std::string>& path, std::span<const std::string_view> below) {
  // The size test comes first because std::equal walks the length of `below` and would run past a
  // shorter path. The root's own name is not compared here; the caller does that.
  return path.size() == below.size() + 1 && std::equal(below.begin(), below.end(), path.begin() + 1);
}

// Gives -1 unless the whole text is one number that fits an int; the date check refuses it, as
// every part must be at least 1.
int digits_value(std::string_view digits) {
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

// 2024 and 2000 are leap years, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be within 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

}  // namespace

bool may_hold_fact(std::span<const std::string> path) {
  // The path is the end of the place, or the root followed by the whole place.
  const auto fits = [&](std::span<const std::string_view> place) {
    // One name more than the place means the first is taken for the root and dropped, whatever it
    // is called; a wrong root is sorted out later by document_facts_from.
    const std::span<const std::string> below_root = path.size() == place.size() + 1 ? path.subspan(1) : path;
    // The length bound keeps the step back from the place's end inside the place. For example,
    // group_top_requisites/date_formation is compared with the last two names of the new date
    // place and fits.
    return !below_root.empty() && below_root.size() <= place.size() &&
           std::equal(below_root.begin(), below_root.end(),
                      place.end() - static_cast<std::ptrdiff_t>(below_root.size()));
  };
  for (const FactPlaces* places : {&kNewPlaces, &kOldPlaces, &kOldPlanPlaces}) {
    if (fits(std::span(places->date).first(places->depth)) || fits(std::span(places->number).first(places->depth))) {
      return true;
    }
  }
  // Let through although no fact is read from it: without this candidate an old plan of territory
  // would get no kind.
  return fits(kOldPlanBlocks);
}

std::optional<DocumentDate> parse_document_date(std::string_view text) {
  text = trim_white_space(text);
  // The length is tested first, so the fixed positions read below exist.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const std::string_view rest = text.substr(10);
  // Only the first character after the day is judged: "2023-07-27T10:00" passes, "2023-07-271"
  // does not.
  if (!rest.empty() && rest.front() != 'T' && rest.front() != ' ' && rest.front() != '+' && rest.front() != '-' &&
      rest.front() != 'Z') {
    return std::nullopt;
  }
  const auto all_digits = [](std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(text.substr(0, 4)) || !all_digits(text.substr(5, 2)) || !all_digits(text.substr(8, 2))) {
    return std::nullopt;
  }
  const DocumentDate date{digits_value(text.substr(0, 4)), digits_value(text.substr(5, 2)),
                          digits_value(text.substr(8, 2))};
  // The month range is tested before days_in_month is called, which relies on it. So 2023-02-29 is
  // refused and 2024-02-29 accepted.
  if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.year, date.month)) {
    return std::nullopt;
  }
  return date;
}

std::optional<std::vector<std::string>> whole_path_of(const FactCandidate& candidate,
                                                      const std::vector<std::string>& open_at_start) {
  // How many of the starting elements are still open above the candidate. With three open and
  // top_depth 0 (one was closed first), it is 3 + 0 - 1 = 2, so the first two names are kept.
  const std::ptrdiff_t above = static_cast<std::ptrdiff_t>(open_at_start.size()) + candidate.top_depth - 1;
  // A top_depth above 1 is refused as well: a level between the two lists would have no name.
  if (above < 0 || above > static_cast<std::ptrdiff_t>(open_at_start.size())) return std::nullopt;
  std::vector<std::string> path(open_at_start.begin(), open_at_start.begin() + above);
  path.insert(path.end(), candidate.path.begin(), candidate.path.end());
  return path;
}

DocumentFacts document_facts_from(const std::vector<FactCandidate>& whole_candidates) {
  DocumentFacts facts;
  const auto root_candidate = std::find_if(whole_candidates.begin(), whole_candidates.end(),
                                           [](const FactCandidate& candidate) { return candidate.path.size() == 1; });
  // Without a candidate for the root itself nothing can be placed, so the facts stay empty.
  if (root_candidate == whole_candidates.end()) return facts;
  const std::string& root = root_candidate->path.front();
  const Family family = family_of(root);
  facts.kind = family.kind;
  const FactPlaces* places = family.places;
  if (places == nullptr) return facts;
  const auto date_place = std::span(places->date).first(places->depth);
  const auto number_place = std::span(places->number).first(places->depth);
  bool date_seen = false;
  bool number_seen = false;
  bool blocks_seen = false;
  for (const FactCandidate& candidate : whole_candidates) {
    // Paths are compared below the root only, so a candidate under another root name is dropped
    // here.
    if (candidate.path.empty() || candidate.path.front() != root) continue;
    if (!date_seen && is_at(candidate.path, date_place)) {
      // Set before parsing: if the first date is malformed, the date stays empty and a later one
      // does not replace it.
      date_seen = true;
      facts.date = parse_document_date(candidate.text);
    } else if (!number_seen && is_at(candidate.path, number_place)) {
      number_seen = true;
      facts.number = std::string(trim_white_space(candidate.text));
    } else if (is_at(candidate.path, kOldPlanBlocks)) {
      blocks_seen = true;
    }
  }
  // Both conditions are needed, as the blocks are looked for under any known root but tell the
  // kind only for this one.
  if (root == kOldPlanRoot && blocks_seen) facts.kind = kPlanOfTerritory;
  return facts;
}

}  // namespace morwick
