/*
 * Shows the manual PDF in its own window: the constructor lays out a PDF view bound to a document
 * the window owns, then FormCreate loads the file found by manualPath.
 */
#include "uManual.h"

#include "platform/messages.h"
#include "platform/places.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

TfrmManual *frmManual = nullptr;

TfrmManual::TfrmManual(QWidget *parent)
    : QWidget(parent, Qt::Window), WebBrowser1(new QPdfView(this)), document(new QPdfDocument(this))
{
    setWindowTitle(QStringLiteral("타브룬 지표 설명서"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);
    WebBrowser1->setPageMode(QPdfView::PageMode::MultiPage);
    WebBrowser1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    WebBrowser1->setDocument(document);
    resize(800, 900);

    qv::guarded([this] { FormCreate(this); });
}

// The global is cleared only while it still points here, because a newer manual window may already
// have replaced it.
TfrmManual::~TfrmManual()
{
    if (frmManual == this) {
        frmManual = nullptr;
    }
}

QString TfrmManual::manualFileName()
{
    return QStringLiteral("타브룬 프로그램 매뉴얼.pdf");
}

QString TfrmManual::manualPath()
{
    // One candidate path per configured folder, kept in the folders' order, so firstExisting
    // returns the earliest folder that holds the file.
    QStringList paths;
    for (const QString &folder : qv::places().manualFolders) {
        paths << folder + manualFileName();
    }
    const QString found = qv::firstExisting(paths);
    return found.isEmpty() ? paths.constFirst() : found; // missing: the view stays empty
}

void TfrmManual::FormCreate(QObject *)
{
    // The result is not examined: a missing file leaves the view empty.
    document->load(manualPath());
}
