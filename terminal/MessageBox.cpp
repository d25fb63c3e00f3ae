#include "MessageBox.h"

#include <QMessageBox>

namespace {

MessageBoxFunction &messageBox()
{
    static MessageBoxFunction function
        = [](QWidget *parent, const QString &title, const QString &text) {
              QMessageBox::critical(parent, title, text);
          };
    return function;
}

} // namespace

void showMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    messageBox()(parent, title, text);
}

void replaceMessageBox(MessageBoxFunction replacement)
{
    messageBox() = std::move(replacement);
}
