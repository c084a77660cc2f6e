#include "preview/preview_pdf.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace zr::preview {

namespace {

using exporter::TPreviewCell;
using exporter::TPreviewPage;
using exporter::TPreviewTable;
using exporter::TStatementPreview;

// Device units per inch: a tenth of a point, fine enough for hairlines.
constexpr int kResolution = 720;
constexpr double kUnitsPerPoint = kResolution / 72.0;
constexpr double kMarginMm = 15;
// The table text sizes tried in turn, largest first, until a table's columns
// fit the sheet's width; at the smallest the text columns wrap.
constexpr double kTableSizes[] = {9, 8, 7, 6};
constexpr double kCaptionSize = 10;
constexpr double kTitleSize = 14;
constexpr double kHeaderSize = 8;

double Pt(double points) { return points * kUnitsPerPoint; }

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QFont Sized(const QFont& base, double points, bool bold) {
    QFont font(base);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// How one table is set: its text size and column widths (device units).
struct TTableSetting {
    QFont Font, Bold;
    std::vector<double> Widths;
};

std::size_t ColumnCount(const TPreviewTable& table) {
    std::size_t n = table.Columns.size();
    for (const auto& row : table.Rows) n = std::max(n, row.size());
    return n;
}

// Column widths between two bounds. At its widest a column holds its heading
// and every cell on one line. At its narrowest a column of figures (amounts,
// numbers, dates) still holds each figure on one line, as a figure must never
// break, while its heading wraps down to four characters; a column of text
// wraps down to six characters. A table wider than the sheet starts from the
// narrowest widths and shares what is left in proportion to what each column
// lacks; only when even the narrowest widths do not fit is a smaller size of
// text tried, and at the smallest every column is narrowed alike.
TTableSetting SetTable(const TPreviewTable& table, const QFont& base, const QPaintDevice* device, double width) {
    const std::size_t n = ColumnCount(table);
    TTableSetting setting;
    for (double size : kTableSizes) {
        setting.Font = Sized(base, size, false);
        setting.Bold = Sized(base, size, true);
        const QFontMetricsF fm(setting.Font, device), fmBold(setting.Bold, device);
        const double pad = Pt(size * 0.4) * 2;
        const double em = fm.horizontalAdvance(QStringLiteral("国"));
        std::vector<double> widest(n, pad), narrowest(n, pad), heading(n, pad);
        std::vector<bool> text(n, false);
        for (std::size_t i = 0; i < table.Columns.size(); ++i)
            heading[i] = fmBold.horizontalAdvance(Q(table.Columns[i])) + pad;
        for (const auto& row : table.Rows)
            for (std::size_t i = 0; i < row.size(); ++i) {
                const double cell = fm.horizontalAdvance(Q(row[i].Text)) + pad;
                widest[i] = std::max(widest[i], cell);
                if (row[i].Kind == TPreviewCell::Kind::Text) text[i] = text[i] || !row[i].Text.empty();
                else narrowest[i] = std::max(narrowest[i], cell);
            }
        double wide = 0, narrow = 0;
        for (std::size_t i = 0; i < n; ++i) {
            widest[i] = std::max(widest[i], heading[i]);
            narrowest[i] = std::max(narrowest[i], std::min(widest[i], (text[i] ? 6 : 4) * em + pad));
            wide += widest[i];
            narrow += narrowest[i];
        }
        const bool smallest = size == kTableSizes[std::size(kTableSizes) - 1];
        if (narrow > width && !smallest) continue;
        setting.Widths = widest;
        if (wide > width) {
            for (std::size_t i = 0; i < n; ++i)
                setting.Widths[i] = narrow > width ? narrowest[i] * width / narrow
                                                   : narrowest[i] + (width - narrow) * (widest[i] - narrowest[i]) /
                                                                        (wide - narrow);
        } else {
            // A table narrower than the sheet gives the rest to its text
            // columns, or to every column when it has none.
            double spread = 0;
            for (std::size_t i = 0; i < n; ++i) spread += text[i] ? widest[i] : 0;
            for (std::size_t i = 0; i < n; ++i)
                if (spread <= 0) setting.Widths[i] = widest[i] * width / wide;
                else if (text[i]) setting.Widths[i] += (width - wide) * widest[i] / spread;
        }
        break;
    }
    return setting;
}

// Lays the preview out on A4 sheets and, with a painter, draws it. The same
// code runs once without a painter to count the sheets (for "n / N" in the
// footer) and once to draw, so both runs break the sheets alike.
class TSheets {
public:
    TSheets(QPdfWriter& writer, QPainter* painter, const QFont& base, const QString& title, int total)
        : writer_(writer), painter_(painter), base_(base), title_(title), total_(total) {
        width_ = writer.width();
        const QFontMetricsF footer(Sized(base, kHeaderSize, false), &writer);
        bottom_ = writer.height() - footer.height() - Pt(6);
    }

    int Sheets() const { return sheet_; }

    void Write(const TStatementPreview& preview) {
        if (preview.Pages.empty()) StartSheet({}, false);
        for (const TPreviewPage& page : preview.Pages) {
            const QString pageTitle = Q(page.Title);
            StartSheet(pageTitle, false);
            for (const TPreviewTable& table : page.Tables) WriteTable(pageTitle, table);
        }
        EndSheet();
    }

private:
    void StartSheet(const QString& pageTitle, bool continued) {
        if (sheet_ > 0) {
            EndSheet();
            if (painter_) writer_.newPage();
        }
        ++sheet_;
        y_ = 0;
        y_ += Line(title_, Sized(base_, kHeaderSize, false), Qt::AlignLeft);
        y_ += Pt(4);
        if (!pageTitle.isEmpty()) {
            const QString text = continued ? pageTitle + QStringLiteral("（続き）") : pageTitle;
            // A continued page keeps the title's size, so every sheet of a
            // long table holds as many rows as the first.
            y_ += Line(text, Sized(base_, kTitleSize, true), Qt::AlignLeft);
            y_ += Pt(8);
        }
        top_ = y_;
    }

    void EndSheet() {
        if (!painter_) return;
        const QFont font = Sized(base_, kHeaderSize, false);
        painter_->setFont(font);
        const QFontMetricsF fm(font, &writer_);
        painter_->drawText(QRectF(0, writer_.height() - fm.height(), width_, fm.height()), Qt::AlignHCenter,
                           QStringLiteral("%1 / %2").arg(sheet_).arg(total_));
    }

    // Draws one line of text across the sheet; its height.
    double Line(const QString& text, const QFont& font, Qt::Alignment align) {
        const QFontMetricsF fm(font, &writer_);
        if (painter_) {
            painter_->setFont(font);
            painter_->drawText(QRectF(0, y_, width_, fm.height()), align | Qt::AlignVCenter, text);
        }
        return fm.height();
    }

    double CellHeight(const QString& text, const QFont& font, double width, double pad) const {
        const QFontMetricsF fm(font, &writer_);
        const QRectF box = fm.boundingRect(QRectF(0, 0, std::max(width - 2 * pad, 1.0), 1e9), Qt::TextWordWrap, text);
        return std::max(box.height(), fm.height()) + pad;
    }

    double HeadingHeight(const TPreviewTable& table, const TTableSetting& s, double pad) const {
        double h = 0;
        for (std::size_t i = 0; i < table.Columns.size(); ++i)
            h = std::max(h, CellHeight(Q(table.Columns[i]), s.Bold, s.Widths[i], pad));
        return h;
    }

    double RowHeight(const std::vector<TPreviewCell>& row, const TTableSetting& s, double pad) const {
        double h = CellHeight({}, s.Font, s.Widths.empty() ? 1 : s.Widths[0], pad);
        for (std::size_t i = 0; i < row.size(); ++i) h = std::max(h, CellHeight(Q(row[i].Text), s.Font, s.Widths[i], pad));
        return h;
    }

    void DrawCell(double x, double w, double h, const QString& text, Qt::Alignment align, double pad,
                  bool heading) {
        if (!painter_) return;
        const QRectF cell(x, y_, w, h);
        if (heading) painter_->fillRect(cell, QColor(235, 235, 235));
        painter_->drawRect(cell);
        painter_->drawText(cell.adjusted(pad, pad / 2, -pad, -pad / 2), align | Qt::AlignVCenter | Qt::TextWordWrap,
                           text);
    }

    void DrawHeading(const TPreviewTable& table, const TTableSetting& s, double h, double pad) {
        if (painter_) painter_->setFont(s.Bold);
        double x = 0;
        for (std::size_t i = 0; i < s.Widths.size(); ++i) {
            const QString text = i < table.Columns.size() ? Q(table.Columns[i]) : QString();
            DrawCell(x, s.Widths[i], h, text, Qt::AlignHCenter, pad, true);
            x += s.Widths[i];
        }
        y_ += h;
    }

    void DrawRow(const std::vector<TPreviewCell>& row, const TTableSetting& s, double h, double pad) {
        if (painter_) painter_->setFont(s.Font);
        double x = 0;
        for (std::size_t i = 0; i < s.Widths.size(); ++i) {
            const TPreviewCell* cell = i < row.size() ? &row[i] : nullptr;
            DrawCell(x, s.Widths[i], h, cell ? Q(cell->Text) : QString(),
                     cell && cell->IsFigure() ? Qt::AlignRight : Qt::AlignLeft, pad, false);
            x += s.Widths[i];
        }
        y_ += h;
    }

    double CaptionHeight(const QString& caption) const {
        return caption.isEmpty() ? 0 : QFontMetricsF(Sized(base_, kCaptionSize, true), &writer_).height() + Pt(2);
    }

    void DrawCaption(const QString& caption) {
        if (caption.isEmpty()) return;
        Line(caption, Sized(base_, kCaptionSize, true), Qt::AlignLeft);
        y_ += CaptionHeight(caption);
    }

    // A table starts on a new sheet when its caption, headings and first row
    // do not fit below what is there; rows that do not fit go on to the next
    // sheet under the caption and headings again.
    void WriteTable(const QString& pageTitle, const TPreviewTable& table) {
        const TTableSetting s = SetTable(table, base_, &writer_, width_);
        const double pad = Pt(s.Font.pointSizeF() * 0.4);
        const QString caption = Q(table.Caption);
        const double heading = s.Widths.empty() || table.Columns.empty() ? 0 : HeadingHeight(table, s, pad);
        const double first = table.Rows.empty() ? 0 : RowHeight(table.Rows.front(), s, pad);
        if (y_ > top_ && y_ + CaptionHeight(caption) + heading + first > bottom_) StartSheet(pageTitle, true);
        DrawCaption(caption);
        if (heading > 0) DrawHeading(table, s, heading, pad);
        for (const auto& row : table.Rows) {
            const double h = RowHeight(row, s, pad);
            if (y_ + h > bottom_ && y_ > top_) {
                StartSheet(pageTitle, true);
                DrawCaption(caption.isEmpty() ? caption : caption + QStringLiteral("（続き）"));
                if (heading > 0) DrawHeading(table, s, heading, pad);
            }
            DrawRow(row, s, h, pad);
        }
        y_ += Pt(12);
    }

    QPdfWriter& writer_;
    QPainter* painter_;
    QFont base_;
    QString title_;
    int total_;
    double width_ = 0, bottom_ = 0, top_ = 0, y_ = 0;
    int sheet_ = 0;
};

}  // namespace

bool PreviewPdfFont(QFont& font) {
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    if (japanese.isEmpty()) return false;
    for (const QString& name : {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"), QStringLiteral("IPAexGothic"),
                                QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")})
        if (japanese.contains(name)) {
            font = QFont(name);
            return true;
        }
    font = QFont(japanese.constFirst());
    return true;
}

int WritePreviewPdf(const TStatementPreview& preview, const std::filesystem::path& file, std::string& error) {
    error.clear();
    QFont base;
    if (!PreviewPdfFont(base)) {
        error = "PDFを作成できませんでした。\r日本語のフォントが見つかりません。IPAフォント(fonts-ipafont-gothic)をインストールしてください。";
        return 0;
    }
    base.setStyleStrategy(QFont::PreferOutline);
    const QString title = Q(preview.Title);

    // The document is made in memory and goes to disk in one atomic write.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("zeltor-rendo"));

    TSheets count(writer, nullptr, base, title, 0);
    count.Write(preview);
    const int sheets = count.Sheets();

    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "PDFを作成できませんでした。";
        return 0;
    }
    painter.setPen(QPen(Qt::black, Pt(0.5)));
    TSheets draw(writer, &painter, base, title, sheets);
    draw.Write(preview);
    if (!painter.end() || draw.Sheets() != sheets) {
        error = "PDFを作成できませんでした。";
        return 0;
    }
    const QByteArray& bytes = buffer.data();
    try {
        platform::WriteFileAtomic(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const std::exception& e) {
        error = "PDFファイル(" + file.string() + ")を保存できませんでした。\r" + e.what();
        return 0;
    }
    return sheets;
}

}  // namespace zr::preview
