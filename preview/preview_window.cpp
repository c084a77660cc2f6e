/*
 * Shows a statement preview in a resizable window: one tab per preview page, each a scrolling
 * column of captioned tables, with buttons to save the preview as a PDF and to close. The
 * constructor builds each tab through PageWidget, which builds its tables with TableWidget and
 * scrolls the page to follow the current cell. Five shortcuts switch tabs through MoveTab.
 * SavePdfClicked asks for a file and passes it to SavePdf, which writes the PDF from the same
 * preview the window holds and reports the result in the label beside the buttons or in an error
 * message.
 */
#include "preview/preview_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "platform/folders.h"
#include "platform/messages.h"
#include "preview/preview_pdf.h"

namespace zr::preview {

namespace {

using exporter::TPreviewCell;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A name for the proposed PDF file: the preview's title without the
// characters a file name cannot hold.
QString ProposedName(const QString& title) {
    // Only the slash is replaced, so "A/B" becomes "A_B.pdf"; an empty or all-blank title gives
    // "決算書.pdf".
    QString name = title.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return (name.isEmpty() ? QStringLiteral("決算書") : name) + QStringLiteral(".pdf");
}

}  // namespace

TPreviewWindow::TPreviewWindow(exporter::TStatementPreview preview, QWidget* parent)
    : dialogs::TBSDI(parent, dialogs::TBorderStyle::Dialog), preview_(std::move(preview)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    // SavePdfClicked later reads this title back to propose the PDF's file name.
    setWindowTitle(Q(preview_.Title));
    // A window of its own beside the wizard, sized like a sheet of the statement.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(900, 700);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PreviewTabs"));
    // Tabs follow the order of preview_.Pages; a preview without pages leaves the tab widget
    // empty, which MoveTab allows for.
    for (const auto& page : preview_.Pages) tabs_->addTab(PageWidget(page), Q(page.Title));

    saveButton_ = new QPushButton(QStringLiteral("PDFに保存(&P)"), this);
    saveButton_->setObjectName(QStringLiteral("SavePdfButton"));
    // With auto-default off, neither button becomes the one Enter presses merely because it has
    // the focus.
    saveButton_->setAutoDefault(false);
    closeButton_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    closeButton_->setAutoDefault(false);
    savedLabel_ = new QLabel(this);
    savedLabel_->setObjectName(QStringLiteral("SavedLabel"));
    connect(saveButton_, &QPushButton::clicked, this, &TPreviewWindow::SavePdfClicked);
    connect(closeButton_, &QPushButton::clicked, this, &TPreviewWindow::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton_);
    // The label takes the stretch, so the save button stays at the left and the close button at
    // the right.
    buttons->addWidget(savedLabel_, 1);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);

    // The tab keys work wherever the focus is, a table included (a table
    // would otherwise take Ctrl+PgDn as a page down).
    const struct {
        QKeySequence keys;
        int step;
    } moves[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                 {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
                 {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& move : moves) {
        auto* shortcut = new QShortcut(move.keys, this);
        // The step is captured by value; each shortcut is a child of the window and lives as long
        // as it does.
        connect(shortcut, &QShortcut::activated, this, [this, step = move.step] { MoveTab(step); });
    }
    setTabOrder(tabs_, saveButton_);
    setTabOrder(saveButton_, closeButton_);
    tabs_->setFocus();
}

void TPreviewWindow::MoveTab(int step) {
    const int n = tabs_->count();
    if (n == 0) return;
    // Adding n before the modulo keeps the index non-negative: with 3 tabs and the first current,
    // a step of -1 gives (0 - 1 + 3) % 3 = 2, the last tab.
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + n) % n);
    // The focus goes along to the new page's first table, or stays on the tab bar.
    if (QWidget* page = tabs_->currentWidget(); QTableWidget* first = page->findChild<QTableWidget*>())
        first->setFocus(Qt::TabFocusReason);
    else
        tabs_->setFocus(Qt::TabFocusReason);
}

QWidget* TPreviewWindow::PageWidget(const exporter::TPreviewPage& page) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PreviewPage"));
    scroll->setWidgetResizable(true);
    // The scroll area takes no focus, so Tab moves from one table to the next without stopping on
    // it.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    for (const auto& table : page.Tables) {
        if (!table.Caption.empty()) {
            auto* caption = new QLabel(Q(table.Caption), column);
            caption->setObjectName(QStringLiteral("TableCaption"));
            QFont bold = caption->font();
            bold.setBold(true);
            caption->setFont(bold);
            layout->addWidget(caption);
        }
        QTableWidget* widget = TableWidget(table);
        // Left alignment keeps each table at the fixed size TableWidget gives it instead of
        // stretching it across the page.
        layout->addWidget(widget, 0, Qt::AlignLeft);
        // The page scrolls to the cell the arrow keys reach: the table shows
        // all its rows and has no scroll bar of its own.
        connect(widget, &QTableWidget::currentCellChanged, scroll, [scroll, widget](int row, int col) {
            // A negative row or column means there is no current cell, so there is nothing to
            // scroll to.
            if (row < 0 || col < 0) return;
            const QRect cell = widget->visualRect(widget->model()->index(row, col));
            // The cell's centre is mapped from the table's viewport into the scrolled column's
            // coordinates, which ensureVisible expects. The margins of half the cell plus 8 pixels
            // bring the whole cell and a little around it into view.
            const QPoint at = widget->viewport()->mapTo(scroll->widget(), cell.center());
            scroll->ensureVisible(at.x(), at.y(), cell.width() / 2 + 8, cell.height() / 2 + 8);
        });
    }
    // The stretch keeps the tables at the top when the page is shorter than the view.
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

QTableWidget* TPreviewWindow::TableWidget(const exporter::TPreviewTable& table) {
    int columns = int(table.Columns.size());
    // The column count is the largest of the headings and of every row, so a row longer than the
    // headings still fits.
    for (const auto& row : table.Rows) columns = std::max(columns, int(row.size()));
    auto* widget = new QTableWidget(int(table.Rows.size()), columns);
    widget->setObjectName(QStringLiteral("PreviewTable"));
    widget->setAccessibleName(Q(table.Caption));
    widget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    widget->setSelectionMode(QAbstractItemView::SingleSelection);
    widget->setTabKeyNavigation(false);  // Tab goes on to the next table
    widget->verticalHeader()->hide();
    // A heading with a qualifier in brackets ("賃貸料（月額）") takes two lines, so
    // that the wide breakdown tables keep their columns as narrow as their cells.
    QStringList headings;
    for (const auto& heading : table.Columns) {
        QString text = Q(heading);
        // A bracket at position 0 is left alone, so a heading is never broken before its first
        // character; "賃貸料（月額）" becomes "賃貸料" over "（月額）".
        if (const qsizetype bracket = text.indexOf(QStringLiteral("（")); bracket > 0)
            text.insert(bracket, QLatin1Char('\n'));
        headings << text;
    }
    widget->setHorizontalHeaderLabels(headings);
    for (int r = 0; r < int(table.Rows.size()); ++r)
        for (int c = 0; c < int(table.Rows[r].size()); ++c) {
            const TPreviewCell& cell = table.Rows[r][c];
            auto* item = new QTableWidgetItem(Q(cell.Text));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment((cell.IsFigure() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            // The cell's Field is shown as a tooltip only when it is non-empty.
            if (!cell.Field.empty()) item->setToolTip(Q(cell.Field));
            widget->setItem(r, c, item);
        }
    widget->resizeColumnsToContents();
    widget->resizeRowsToContents();
    // Every row and column shown: the page scrolls, not the table.
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed size is the frame on both sides plus every column, and the header plus the frame
    // plus every row. For example, a 1-pixel frame, columns of 80 and 120, a 24-pixel header and
    // two 22-pixel rows give 202 by 70.
    int width = 2 * widget->frameWidth(), height = widget->horizontalHeader()->sizeHint().height() + width;
    for (int c = 0; c < widget->columnCount(); ++c) width += widget->columnWidth(c);
    for (int r = 0; r < widget->rowCount(); ++r) height += widget->rowHeight(r);
    widget->setFixedSize(width, height);
    return widget;
}

void TPreviewWindow::SavePdfClicked() {
    QFileDialog dialog(this, QStringLiteral("PDFに保存"), QString::fromStdString(platform::DocumentsFolder().string()));
    dialog.setObjectName(QStringLiteral("SavePdfDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({QStringLiteral("PDF ファイル (*.pdf)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // The proposed name comes from the window title, which the constructor set to the preview's
    // title.
    dialog.selectFile(ProposedName(windowTitle()));
    // A cancelled dialog returns before SavePdf, so the label keeps what it showed before.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SavePdf(dialog.selectedFiles().constFirst().toStdString());
}

bool TPreviewWindow::SavePdf(const std::filesystem::path& file) {
    // Clearing the label first keeps an earlier success message from standing beside a save that
    // fails.
    savedLabel_->clear();
    std::string error;
    // WritePreviewPdf returns the number of sheets, or 0 with the error set; on failure an
    // existing file is left as it was.
    if (WritePreviewPdf(preview_, file, error) == 0) {
        platform::ShowMessage(platform::MsgType::Error, error);
        return false;
    }
    savedLabel_->setText(QStringLiteral("保存しました: %1").arg(QString::fromStdString(file.string())));
    return true;
}

}  // namespace zr::preview
