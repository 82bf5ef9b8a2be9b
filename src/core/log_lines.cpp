#include "core/log_lines.h"

namespace lintrove {

std::string logLine(std::string_view form, std::initializer_list<std::string_view> values) {
  constexpr std::string_view kMark = "{}";
  std::string line;
  const std::string_view* value = values.begin();
  std::size_t at = 0;
  for (std::size_t mark = form.find(kMark); mark != std::string_view::npos && value != values.end();
       mark = form.find(kMark, at)) {
    line.append(form.substr(at, mark - at)).append(*value++);
    at = mark + kMark.size();
  }
  line.append(form.substr(at));
  return line;
}

}  // namespace lintrove
