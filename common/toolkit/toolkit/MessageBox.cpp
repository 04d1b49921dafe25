#include "toolkit/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace toolkit {
namespace {

ScopedMessageAnswerer* activeAnswerer = nullptr;

MessageAnswer defaultAnswer(const MessageRequest& request) {
  return request.kind == MessageKind::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

}  // namespace

MessageAnswer showMessage(QWidget* parent, MessageKind kind, const QString& text,
                          const QString& caption) {
  MessageRequest request{kind, text, caption};
  if (activeAnswerer) {
    activeAnswerer->requests_.push_back(request);
    return activeAnswerer->answerer_ ? activeAnswerer->answerer_(request) : defaultAnswer(request);
  }
  if (!parent) parent = QApplication::activeWindow();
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
  return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

ScopedMessageAnswerer::ScopedMessageAnswerer(Answerer answerer) : answerer_(std::move(answerer)) {
  activeAnswerer = this;
}

ScopedMessageAnswerer::~ScopedMessageAnswerer() {
  if (activeAnswerer == this) activeAnswerer = nullptr;
}

}  // namespace toolkit
