// Writes a short manual as a PDF, which the build puts beside the program and
// installs (dist/CMakeLists.txt) as "타브룬 프로그램 매뉴얼.pdf", the file the
// manual window shows.
//
//   make-demo-manual FILE

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make-demo-manual FILE\n");
        return 2;
    }
    QPdfWriter pdf(args[1]);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(96);
    pdf.setTitle(QStringLiteral("타브룬 프로그램 매뉴얼"));

    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Noto Sans CJK KR"), 11));
    doc.setHtml(QStringLiteral(
        "<h1>타브룬 프로그램 매뉴얼</h1>"
        "<p>데모용 설명서입니다.</p>"
        "<h2>1. 로그인</h2><p>아이디와 비밀번호를 입력하고 로그인 버튼을 누릅니다.</p>"
        "<h2>2. 데이터 불러오기</h2><p>매수와 매도 각각 두 시각을 고르고 Set, 소스1, 소스2 "
        "버튼으로 분 데이터를 불러옵니다.</p>"
        "<h2>3. 비교와 결과</h2><p>비교 버튼은 새로 생기거나 늘어난 종목을, 결과 버튼은 "
        "매수합 순의 전체 표를 보여 줍니다.</p>"
        "<h2>4. 실시간</h2><p>자동을 고르면 새 분의 파일이 도착할 때마다 표를 다시 만듭니다.</p>"));
    const QRectF page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    doc.setPageSize(page.size());
    QPainter painter(&pdf);
    doc.drawContents(&painter);
    return painter.end() ? 0 : 1;
}
