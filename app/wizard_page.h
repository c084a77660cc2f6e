#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <utility>

class QLabel;
class QPlainTextEdit;

namespace zr::controls {
class TxAnimeProgressDialog;
}  // namespace zr::controls

namespace zr::exporter {
class TExportRunner;
}  // namespace zr::exporter

namespace zr::app {

// A page of the linkage wizard. It lays out its own controls at the form's
// pixel positions and does its work through the export runner, which the
// window hands it once the descriptor exists.
class TWizardPage : public QWidget {
    Q_OBJECT
public:
    explicit TWizardPage(QWidget* parent) : QWidget(parent) {}
    void SetRunner(exporter::TExportRunner* runner) { runner_ = runner; }

protected:
    exporter::TExportRunner* runner_ = nullptr;
};

// The components carry the form's names, for tests and accessibility tools.
void NameControls(std::initializer_list<std::pair<QWidget*, const char*>> names);

// Text read from a data set or a settings file, for a person to read.
QString FromSjis(const std::string& s);

// A read-only text box of a page; without a border it reads as the page's text.
QPlainTextEdit* Memo(QWidget* page, const QRect& geometry, bool border);
// A wrapping caption of a page.
QLabel* Label(QWidget* page, const QString& text, const QRect& geometry);

// The turning progress dialog over the window while a long step runs.
void ShowProgress(controls::TxAnimeProgressDialog& progress, QWidget* owner, const QString& caption,
                  const QString& text, bool cancelButton = false);

}  // namespace zr::app
