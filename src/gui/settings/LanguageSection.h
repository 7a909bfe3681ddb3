#pragma once

#include <QWidget>

struct ScreenContext;
class QComboBox;

// The settings' Language section: the system's language or one the wallet has, shown from the
// next start; when ORVAN_LANGUAGE decides, it only says so.
class LanguageSection : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSection(ScreenContext &context, QWidget *parent = nullptr);

private:
    void choose(int index);

    ScreenContext &m_context;
    QComboBox *m_choice = nullptr;
};
