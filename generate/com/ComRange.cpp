/*
 * Writes values and alignment into a range of the application through property puts. Text passes
 * through AsCellText first so that it is not taken for a formula; numbers go as they are.
 */
#include "generate/com/ComRange.h"

#include "generate/com/DispatchCall.h"

namespace rimbalo::com {

// For example "+A1" is sent as "'+A1", but "A+1" and an empty text are sent unchanged.
std::string AsCellText(const std::string& text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    return "'" + text;
  }
  return text;
}

void ComRange::PutValue2(const std::string& text) {
  std::vector<Variant> args;
  args.push_back(Variant::Text(AsCellText(text)));
  Invoke(range_, kValue2, CallKind::Put, std::move(args));
}

void ComRange::PutValue2(double number) {
  std::vector<Variant> args;
  args.push_back(Variant::Double(number));
  Invoke(range_, kValue2, CallKind::Put, std::move(args));
}

void ComRange::PutHorizontalAlignment(int16_t alignment) {
  std::vector<Variant> args;
  args.push_back(Variant::Int16(alignment));
  Invoke(range_, kHorizontalAlignment, CallKind::Put, std::move(args));
}

}  // namespace rimbalo::com
