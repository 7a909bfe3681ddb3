#pragma once

#include <QCheckBox>

class QLabel;

// A bare check box: an orange square with a black tick when checked, a grey outline when not.
// Its sentence is a separate label beside it, so that the sentence can wrap.
class FilledCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit FilledCheckBox(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {28, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// Makes a click on `sentence` tick `box`, as a check box's own label would.
void toggleOnClick(QLabel *sentence, QAbstractButton *box);
