#pragma once

#include <QString>

namespace qv {

// The three texts a visitor agrees to before signing up.
QString termsOfUseText();        // 이용약관, twelve articles
QString privacyPolicyText();     // 개인정보처리방침, seven articles
QString commerceTermsText();     // 전자상거래 이용약관 (B2C 표준형), eight articles

} // namespace qv
