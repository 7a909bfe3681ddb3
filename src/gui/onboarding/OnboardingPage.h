#pragma once

#include <QWidget>

// One page of the introduction: its image, title and description, centred.
class OnboardingPage : public QWidget {
    Q_OBJECT
public:
    OnboardingPage(const QString &title, const QString &description, const QString &image,
                   QWidget *parent = nullptr);
};
