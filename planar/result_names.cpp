/*
 * Joins a stem cut from the output name, an order tag where wanted and an extension into result
 * file names, which make_name finishes.
 */
#include "planar/result_names.h"

#include <cstdlib>
#include <string>

#include "materials_io/file_names.h"

namespace planar {

std::string order_tag(int m) {
  // Widened before the sign is dropped, because the magnitude of the smallest int does not fit an
  // int.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(m)));
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  const char sign = m > 0 ? 'p' : (m < 0 ? 'm' : '0');
  // For example, -7 gives m07, 0 gives 000 and 123 gives p123.
  return sign + digits;
}

namespace {
std::string stem_of(const std::string& fname_out, int nstem) {
  // An nstem of 1 or less gives an empty stem; one past the end takes the whole name.
  return fname_out.substr(0, nstem > 1 ? static_cast<std::size_t>(nstem - 1) : 0);
}
}  // namespace

std::string order_file_name(const std::string& fname_out, int nstem, int m,
                            const std::string& ext) {
  return materials_io::make_name(stem_of(fname_out, nstem) + order_tag(m) + ext);
}

std::string untagged_file_name(const std::string& fname_out, int nstem, const std::string& ext) {
  return materials_io::make_name(stem_of(fname_out, nstem) + ext);
}

std::string iter_digits(int iter) {
  const long long a = std::llabs(static_cast<long long>(iter));
  if (a > 9999) return "****";
  const std::string d = std::to_string(a);
  return d;  // the last 1, 2, 3 or 4 characters of the I4 field are exactly its digits
}

}  // namespace planar
