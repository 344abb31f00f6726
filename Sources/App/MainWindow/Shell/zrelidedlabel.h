#pragma once
// A one-line label that draws its text cut short with "…" when it is wider than
// the label, keeping a trailing "*" in sight, and asks its layout for no width of
// its own: the title bar's buttons keep their place whatever the name. text()
// stays the whole text.
#include <QLabel>

class ZRElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ZRElidedLabel(QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
