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
// fit the sheet's width with every cell on one line; a table that does not
// fit even at the smallest is split into parts of its columns that fit at
// kSplitSize.
constexpr double kTableSizes[] = {9, 8, 7, 6};
constexpr double kSplitSize = 8;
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

std::size_t ColumnCount(const TPreviewTable& table) {
    std::size_t n = table.Columns.size();
    for (const auto& row : table.Rows) n = std::max(n, row.size());
    return n;
}

// The widths a table's columns need at a text size. At its widest a column
// holds its heading and every cell on one line; at its narrowest every cell
// still stands on one line, as a figure or a name broken over lines reads
// wrongly, while the heading wraps down to four characters.
struct TColumnNeeds {
    std::vector<double> Widest, Narrowest;
    std::vector<bool> Text;  // a column of text, which takes what the sheet has left
    double Wide = 0, Narrow = 0;
};

TColumnNeeds Needs(const TPreviewTable& table, const QFont& font, const QFont& bold, const QPaintDevice* device,
                   double size) {
    const std::size_t n = ColumnCount(table);
    const QFontMetricsF fm(font, device), fmBold(bold, device);
    const double pad = Pt(size * 0.4) * 2;
    const double em = fm.horizontalAdvance(QStringLiteral("国"));
    TColumnNeeds c{std::vector<double>(n, pad), std::vector<double>(n, pad), std::vector<bool>(n, false)};
    std::vector<double> heading(n, pad);
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        heading[i] = fmBold.horizontalAdvance(Q(table.Columns[i])) + pad;
    for (const auto& row : table.Rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            c.Narrowest[i] = std::max(c.Narrowest[i], fm.horizontalAdvance(Q(row[i].Text)) + pad);
            if (row[i].Kind == TPreviewCell::Kind::Text) c.Text[i] = c.Text[i] || !row[i].Text.empty();
        }
    for (std::size_t i = 0; i < n; ++i) {
        c.Widest[i] = std::max(c.Narrowest[i], heading[i]);
        c.Narrowest[i] = std::max(c.Narrowest[i], std::min(heading[i], 4 * em + pad));
        c.Wide += c.Widest[i];
        c.Narrow += c.Narrowest[i];
    }
    return c;
}

// How one table is set: its text size and column widths (device units).
// Fits is false when even the smallest size leaves a cell broken over lines;
// the table is then split (SplitColumns).
struct TTableSetting {
    QFont Font, Bold;
    std::vector<double> Widths;
    bool Fits = true;
};

// The largest text size at which the table's columns fit the width with every
// cell on one line: from their narrowest widths, what is left is shared in
// proportion to what each column lacks of its widest. A table narrower than
// the sheet gives the rest to its text columns, or to every column when it has
// none. At the smallest size a table that does not fit has every column
// narrowed alike.
TTableSetting SetTable(const TPreviewTable& table, const QFont& base, const QPaintDevice* device, double width) {
    const std::size_t n = ColumnCount(table);
    TTableSetting setting;
    for (double size : kTableSizes) {
        setting.Font = Sized(base, size, false);
        setting.Bold = Sized(base, size, true);
        const TColumnNeeds c = Needs(table, setting.Font, setting.Bold, device, size);
        const bool smallest = size == kTableSizes[std::size(kTableSizes) - 1];
        if (c.Narrow > width && !smallest) continue;
        setting.Fits = c.Narrow <= width;
        setting.Widths = c.Widest;
        if (c.Wide > width) {
            for (std::size_t i = 0; i < n; ++i)
                setting.Widths[i] = c.Narrow > width ? c.Narrowest[i] * width / c.Narrow
                                                     : c.Narrowest[i] + (width - c.Narrow) *
                                                                            (c.Widest[i] - c.Narrowest[i]) /
                                                                            (c.Wide - c.Narrow);
        } else {
            double spread = 0;
            for (std::size_t i = 0; i < n; ++i) spread += c.Text[i] ? c.Widest[i] : 0;
            for (std::size_t i = 0; i < n; ++i)
                if (spread <= 0) setting.Widths[i] = c.Widest[i] * width / c.Wide;
                else if (c.Text[i]) setting.Widths[i] += (width - c.Wide) * c.Widest[i] / spread;
        }
        break;
    }
    return setting;
}

// A table too wide for the sheet as parts of its columns, each as wide as
// fits at kSplitSize, each led by the first column (what names the row) and
// the parts after the first captioned as continued. Rows empty in a part stay,
// so the parts' rows line up.
std::vector<TPreviewTable> SplitColumns(const TPreviewTable& table, const QFont& base, const QPaintDevice* device,
                                        double width) {
    const TColumnNeeds c =
        Needs(table, Sized(base, kSplitSize, false), Sized(base, kSplitSize, true), device, kSplitSize);
    std::vector<std::vector<std::size_t>> parts;
    double used = width;
    for (std::size_t i = 1; i < c.Narrowest.size(); ++i) {
        if (used + c.Narrowest[i] > width) {
            parts.push_back({0});
            used = c.Narrowest[0];
        }
        parts.back().push_back(i);
        used += c.Narrowest[i];
    }
    std::vector<TPreviewTable> out;
    for (const auto& columns : parts) {
        TPreviewTable part{out.empty() || table.Caption.empty() ? table.Caption : table.Caption + "（続き）", {}, {}};
        for (std::size_t i : columns)
            part.Columns.push_back(i < table.Columns.size() ? table.Columns[i] : std::string());
        for (const auto& row : table.Rows) {
            std::vector<TPreviewCell> cells;
            for (std::size_t i : columns) cells.push_back(i < row.size() ? row[i] : TPreviewCell{});
            part.Rows.push_back(std::move(cells));
        }
        out.push_back(std::move(part));
    }
    return out;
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
        if (!s.Fits && ColumnCount(table) > 2) {
            if (const auto parts = SplitColumns(table, base_, &writer_, width_); parts.size() > 1) {
                for (const TPreviewTable& part : parts) WriteTable(pageTitle, part);
                return;
            }
        }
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
