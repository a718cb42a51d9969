/*
 * Checks the manual window against a one-page PDF that each test writes with QPdfWriter into a
 * sandbox folder, the folder the window reads its manual from. A test opens a TfrmManual, waits
 * until its document reaches Ready or fails, then checks the text layer, the painted pixels, the
 * view's size, that the working folder is ignored and that nothing is reported. Each test gets a
 * fresh sandbox and message recorder from init. cleanup deletes the manual windows before dropping
 * them, so no window outlives the sandbox it read from.
 */
#include "accounts/uManual.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

static const QString kTitle = QStringLiteral("타브룬 사용 설명");

// The manual window with a PDF made by the test in the program's folder.
class ManualTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showsManualFromProgramFolder();
    void workingFolderPlaysNoPart();
    void missingManualOpensEmptyWindowSilently();
    void eachWindowLoadsTheFileAnew();

private:
    static void writeManual(const QString &path, const QString &text);
    static bool viewShowsInk(QPdfView *view);

    std::unique_ptr<qvtest::Sandbox> m_sandbox;
    std::unique_ptr<qv::MessageRecorder> m_messages;
};

void ManualTest::init()
{
    m_sandbox = std::make_unique<qvtest::Sandbox>();
    m_messages = std::make_unique<qv::MessageRecorder>();
}

void ManualTest::cleanup()
{
    // Windows are found by class name among all top-level widgets, hidden ones included, so both
    // those held in frmManual and those kept only in locals are deleted.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("TfrmManual")) {
            delete w;
        }
    }
    m_messages.reset();
    m_sandbox.reset();
}

void ManualTest::writeManual(const QString &path, const QString &text)
{
    // At 72 dpi one point is one device unit, so the rectangles below are in points on the A4
    // page. The text lands in the PDF's text layer, where getAllText finds it. The black rectangle
    // gives viewShowsInk something dark to find. The painter is declared last, so it is destroyed
    // first and ends the page before the writer goes.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(QRect(40, 40, 500, 80), text);
    painter.fillRect(QRect(40, 140, 500, 300), Qt::black);
}

bool ManualTest::viewShowsInk(QPdfView *view)
{
    // Samples every second pixel in both directions, a quarter of the viewport, and returns on the
    // first one with a gray level under 40 of 255. The filled rectangle is far wider than that
    // step, so it is hit once it has been rendered. QTRY_VERIFY retries while rendering is still
    // pending.
    const QImage image = view->viewport()->grab().toImage();
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (qGray(image.pixel(x, y)) < 40) {
                return true;
            }
        }
    }
    return false;
}

void ManualTest::showsManualFromProgramFolder()
{
    writeManual(m_sandbox->filePath(TfrmManual::manualFileName()), kTitle);
    frmManual = new TfrmManual();
    frmManual->show();
    QCOMPARE(frmManual->windowTitle(), QStringLiteral("타브룬 지표 설명서"));
    QCOMPARE(TfrmManual::manualFileName(), QStringLiteral("타브룬 프로그램 매뉴얼.pdf"));
    // Loading can finish after construction, so the status is polled rather than read once.
    QTRY_COMPARE(frmManual->document->status(), QPdfDocument::Status::Ready);
    QCOMPARE(frmManual->document->pageCount(), 1);
    QVERIFY2(frmManual->document->getAllText(0).text().contains(kTitle),
             qPrintable(frmManual->document->getAllText(0).text()));
    QTRY_VERIFY(viewShowsInk(frmManual->WebBrowser1));

    // The view fills the window and follows its size.
    frmManual->resize(500, 400);
    // The view's size follows the window only after a layout pass, hence the retry.
    QTRY_COMPARE(frmManual->WebBrowser1->size(), QSize(500, 400));
    QVERIFY(m_messages->entries().isEmpty());
}

void ManualTest::workingFolderPlaysNoPart()
{
    writeManual(m_sandbox->filePath(TfrmManual::manualFileName()), kTitle);
    // A file with the same name but not a PDF sits in the new current folder. Reading it would end
    // in Error, so Ready with one page shows that the sandbox copy was read.
    QTemporaryDir elsewhere;
    qvtest::writeFile(elsewhere.filePath(TfrmManual::manualFileName()), "not a pdf");
    QDir::setCurrent(elsewhere.path());
    frmManual = new TfrmManual();
    QTRY_COMPARE(frmManual->document->status(), QPdfDocument::Status::Ready);
    QCOMPARE(frmManual->document->pageCount(), 1);
}

void ManualTest::missingManualOpensEmptyWindowSilently()
{
    frmManual = new TfrmManual();
    frmManual->show();
    QVERIFY(frmManual->isVisible());
    // Either status counts as not loaded. The empty message recorder shows that no box was raised.
    QTRY_VERIFY(frmManual->document->status() == QPdfDocument::Status::Error ||
                frmManual->document->status() == QPdfDocument::Status::Null);
    QCOMPARE(frmManual->document->pageCount(), 0);
    QVERIFY(m_messages->entries().isEmpty());
}

void ManualTest::eachWindowLoadsTheFileAnew()
{
    const QString path = m_sandbox->filePath(TfrmManual::manualFileName());
    writeManual(path, QStringLiteral("첫 판"));
    TfrmManual *first = frmManual = new TfrmManual();
    QTRY_COMPARE(first->document->status(), QPdfDocument::Status::Ready);
    // The file is removed before it is rewritten, so the second window reads a new file. The first
    // window still holds the old text, so each window loads the file once, when it is built.
    QFile::remove(path);
    writeManual(path, QStringLiteral("둘째 판"));
    TfrmManual *second = frmManual = new TfrmManual();
    QTRY_COMPARE(second->document->status(), QPdfDocument::Status::Ready);
    QVERIFY(second->document->getAllText(0).text().contains(QStringLiteral("둘째 판")));
    QVERIFY(first->document->getAllText(0).text().contains(QStringLiteral("첫 판")));

    // Closing one only hides it.
    first->close();
    QVERIFY(first->isHidden());
    QCOMPARE(frmManual, second);
}

QTEST_MAIN(ManualTest)
#include "tst_manual.moc"
