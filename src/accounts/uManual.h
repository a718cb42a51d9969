#pragma once

#include <QWidget>

class QPdfDocument;
class QPdfView;

// The manual window: shows the manual, a PDF file beside the program, in an
// embedded PDF view that fills the window. A missing or unreadable file leaves
// the view empty and reports nothing. Closing it only hides it.
class TfrmManual : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmManual(QWidget *parent = nullptr);
    ~TfrmManual() override;

    QPdfView *WebBrowser1;
    QPdfDocument *document; // owned by the window; what WebBrowser1 shows

    // Loads the manual from manualPath() (never the working folder).
    void FormCreate(QObject *Sender);

    static QString manualFileName(); // "타브룬 프로그램 매뉴얼.pdf"
    // The manual's full path: the first of places().manualFolders that holds
    // it, or the first (beside the program) when none does.
    static QString manualPath();
};

extern TfrmManual *frmManual;
