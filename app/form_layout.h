#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace zr::app {

// Rows of a caption and its field; the caption is the field's buddy, so that
// a click on it (or its mnemonic) reaches the field.
inline QGridLayout* CaptionedFields(QWidget* owner, std::initializer_list<std::pair<QString, QWidget*>> rows) {
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(caption, owner);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    return grid;
}

// The "OK" ("OKBtn") and "キャンセル" ("CancelBtn") buttons at the right of a
// row. キャンセル never takes Return for itself.
inline QHBoxLayout* OkCancelRow(QWidget* owner, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("OK"), owner);
    ok->setObjectName("OKBtn");
    cancel = new QPushButton(QStringLiteral("キャンセル"), owner);
    cancel->setObjectName("CancelBtn");
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace zr::app
