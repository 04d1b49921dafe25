#pragma once
// A spectrum window in a fresh temporary working directory holding the
// fixture tables; message boxes are answered and recorded, and the end of
// the program is recorded instead of leaving the test.
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "FixtureTables.h"
#include "Form2.h"
#include "toolkit/Fonts.h"
#include "toolkit/MessageBox.h"
#include "toolkit/Program.h"

namespace pelrin::testing {

class Session {
public:
    Session() : previous_(QDir::currentPath())
    {
        toolkit::installFontSubstitutions();
        QDir::setCurrent(dir_.path());
        fixtures::writeFixtureTables(dir_.path());
    }
    ~Session()
    {
        delete form_;
        QDir::setCurrent(previous_);
    }

    // Creates Form2 and runs its load event, as the program start does.
    Form2* open()
    {
        form_ = new Form2();
        form_->load();
        if (!toolkit::programEnded())
            form_->showWindow();
        return form_;
    }

    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    const std::vector<toolkit::MessageRequest>& messages() const { return answerer_.requests(); }
    const std::vector<int>& ends() const { return ends_; }

private:
    QString previous_;
    QTemporaryDir dir_;
    toolkit::ScopedMessageAnswerer answerer_;
    std::vector<int> ends_;
    toolkit::ScopedProgramEnder ender_{[this](int status) { ends_.push_back(status); }};
    QPointer<Form2> form_;
};

}  // namespace pelrin::testing
