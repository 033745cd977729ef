// Unicode Normalization Form C (UAX #15), Unicode 18.0.0.
#pragma once

#include <string>
#include <string_view>

namespace qv::url::idna {

// Replaces `text` by its NFC form. True when `text` is made only of code points that no
// normalisation changes, so that it was left as it is without normalising; false when it
// was normalised (it may still be unchanged).
bool to_nfc(std::u32string& text);

[[nodiscard]] bool is_nfc(std::u32string_view text);

}  // namespace qv::url::idna
