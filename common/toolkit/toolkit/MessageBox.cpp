/*
 * Puts a question or warning to the user and returns the reply. showMessage() first looks at one
 * shared pointer: while a ScopedMessageAnswerer is registered there, the request is recorded and
 * answered at once; otherwise a QMessageBox blocks the caller in its own event loop until it
 * closes.
 */
#include "toolkit/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

namespace toolkit {
namespace {

ScopedMessageAnswerer* activeAnswerer = nullptr;

MessageAnswer defaultAnswer(const MessageRequest& request)
{
    return request.kind == MessageKind::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

}  // namespace

MessageAnswer showMessage(QWidget* parent, MessageKind kind, const QString& text, const QString& caption)
{
    MessageRequest request{kind, text, caption};
    if (activeAnswerer) {
        activeAnswerer->requests_.push_back(request);
        // Calling an empty std::function would throw, so an answerer built without one takes the
        // default. The request is recorded first, so the answerer already finds it in requests().
        return activeAnswerer->answerer_ ? activeAnswerer->answerer_(request) : defaultAnswer(request);
    }
    if (!parent)
        parent = QApplication::activeWindow();
    // A window manager may hand the focus to the main window when the box closes (the
    // windows besides it are tool windows); the keys typed next belong to the box's window.
    const QPointer<QWidget> owner = parent ? parent->window() : nullptr;
    // Declared before the box so that it is destroyed after it: focus moves only once the box is
    // gone. The QPointer covers an owner deleted while the box was open.
    const auto giveFocusBack = qScopeGuard([&owner] {
        if (owner && owner->isVisible())
            owner->activateWindow();
    });
    QMessageBox box(parent);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    box.setText(text);
    if (kind == MessageKind::Exclamation) {
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Whatever closes the box other than Yes counts as No.
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

ScopedMessageAnswerer::ScopedMessageAnswerer(Answerer answerer) : answerer_(std::move(answerer))
{
    activeAnswerer = this;
}

ScopedMessageAnswerer::~ScopedMessageAnswerer()
{
    // An answerer that a later one has replaced leaves the later one registered.
    if (activeAnswerer == this)
        activeAnswerer = nullptr;
}

}  // namespace toolkit
