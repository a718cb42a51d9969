/*
 * Holds the fixed agreement texts shown before sign-up, in Korean; each function returns a title
 * line followed by one line per article, built afresh on every call.
 */
#include "agreementtexts.h"

#include <QStringList>

namespace qv {

namespace {

// Joins with a newline only between lines, so the text has no trailing newline and an empty list
// would give an empty string.
QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// The articles cover purpose, definitions, posting changes with seven days' notice, sign-up with
// phone verification, member duties, minute-level market data as the service, responsibility for
// investment decisions, withdrawal and disputes.
QString termsOfUseText()
{
    return joined({
        QStringLiteral("타브룬 소프트 주식회사 이용약관"),
        QStringLiteral("제1조 (목적) 이 약관은 타브룬 소프트 주식회사(이하 \"회사\")가 제공하는 "
                       "프로그램과 서비스의 이용 조건과 절차를 정합니다."),
        QStringLiteral("제2조 (정의) \"회원\"이란 이 약관에 동의하고 회원가입을 마친 이용자를 말합니다."),
        QStringLiteral("제3조 (약관의 게시와 변경) 회사는 이 약관을 서비스 화면에 게시하며, 변경할 때에는 "
                       "시행일 7일 전부터 공지합니다."),
        QStringLiteral("제4조 (회원가입) 이용자는 회사가 정한 양식에 정보를 입력하고 휴대전화 인증을 "
                       "마쳐 회원가입을 신청합니다."),
        QStringLiteral("제5조 (회원 정보의 변경) 회원은 가입할 때 입력한 정보가 바뀐 경우 지체 없이 "
                       "수정해야 합니다."),
        QStringLiteral("제6조 (아이디와 비밀번호의 관리) 아이디와 비밀번호의 관리 책임은 회원에게 있으며, "
                       "제3자에게 이용하게 해서는 안 됩니다."),
        QStringLiteral("제7조 (서비스의 제공) 회사는 주식 시장의 분 단위 자료와 그 분석 화면을 제공합니다."),
        QStringLiteral("제8조 (서비스의 중단) 회사는 설비 점검, 통신 장애 등 부득이한 사유가 있을 때 "
                       "서비스를 일시 중단할 수 있습니다."),
        QStringLiteral("제9조 (회원의 의무) 회원은 관계 법령과 이 약관을 지켜야 하며, 서비스의 운영을 "
                       "방해해서는 안 됩니다."),
        QStringLiteral("제10조 (투자 판단의 책임) 서비스가 제공하는 자료는 참고용이며, 투자 판단과 그 "
                       "결과의 책임은 회원에게 있습니다."),
        QStringLiteral("제11조 (계약 해지) 회원은 언제든지 회사에 탈퇴를 요청할 수 있으며, 회사는 "
                       "즉시 처리합니다."),
        QStringLiteral("제12조 (분쟁의 해결) 이 약관에 관한 분쟁은 대한민국 법을 따르며, 관할 법원은 "
                       "민사소송법에 따릅니다."),
    });
}

// Lists the data collected (name, ID, password, e-mail, phone), the purposes, retention until
// withdrawal, limits on giving data to third parties, handing the phone number to an SMS sender,
// member rights and encrypted password storage.
QString privacyPolicyText()
{
    return joined({
        QStringLiteral("타브룬 소프트 주식회사 개인정보처리방침"),
        QStringLiteral("제1조 (수집하는 개인정보) 이름, 아이디, 비밀번호, 전자우편 주소, 휴대전화 번호를 "
                       "수집합니다."),
        QStringLiteral("제2조 (수집 목적) 회원 식별, 본인 확인, 아이디 찾기와 임시 비밀번호 발송에 "
                       "이용합니다."),
        QStringLiteral("제3조 (보유 기간) 회원 탈퇴 시까지 보유하며, 관계 법령이 정한 경우 그 기간 동안 "
                       "보관합니다."),
        QStringLiteral("제4조 (제3자 제공) 법령에 근거가 있는 경우를 제외하고 개인정보를 제3자에게 "
                       "제공하지 않습니다."),
        QStringLiteral("제5조 (처리 위탁) 인증번호 문자 발송을 위하여 문자 발송 업체에 휴대전화 번호를 "
                       "위탁합니다."),
        QStringLiteral("제6조 (정보주체의 권리) 회원은 자신의 개인정보의 열람, 정정, 삭제를 요구할 수 "
                       "있습니다."),
        QStringLiteral("제7조 (안전성 확보 조치) 비밀번호는 암호화하여 저장하며, 개인정보에 대한 접근을 "
                       "제한합니다."),
    });
}

// Covers purchase requests, when a contract forms, payment, a seven-day cancellation window,
// refunds within three business days and dispute handling.
QString commerceTermsText()
{
    return joined({
        QStringLiteral("타브룬 소프트 주식회사 전자상거래 이용약관 (B2C 표준형)"),
        QStringLiteral("제1조 (목적) 이 약관은 회사가 운영하는 사이버 몰에서 제공하는 전자상거래 관련 "
                       "서비스의 이용 조건을 정합니다."),
        QStringLiteral("제2조 (정의) \"이용자\"란 사이버 몰에 접속하여 이 약관에 따라 서비스를 받는 "
                       "회원과 비회원을 말합니다."),
        QStringLiteral("제3조 (구매 신청) 이용자는 상품의 선택, 결제 방법의 선택, 약관 동의의 절차로 "
                       "구매를 신청합니다."),
        QStringLiteral("제4조 (계약의 성립) 회사가 구매 신청을 승낙한 때 계약이 성립합니다."),
        QStringLiteral("제5조 (대금 지급) 대금은 계좌 이체, 신용카드 등 회사가 안내하는 방법으로 "
                       "지급합니다."),
        QStringLiteral("제6조 (청약 철회) 이용자는 계약 내용에 관한 서면을 받은 날부터 7일 이내에 "
                       "청약을 철회할 수 있습니다."),
        QStringLiteral("제7조 (환불) 회사는 청약 철회를 받은 날부터 3영업일 이내에 대금을 환급합니다."),
        QStringLiteral("제8조 (분쟁 해결) 회사는 이용자의 불만을 신속히 처리하며, 분쟁은 전자상거래 "
                       "관련 법령에 따라 해결합니다."),
    });
}

} // namespace qv
