#include "Module1.h"

#include <QDir>

#include "Form1.h"
#include "Form2.h"
#include "Form3.h"
#include "Form4.h"
#include "Form5.h"
#include "Form6.h"
#include "Form7.h"
#include "PddGraph.h"
#include "info_windows/Form10.h"
#include "info_windows/Form11.h"
#include "info_windows/Form8.h"
#include "info_windows/Form9.h"
#include "info_windows/InfoWindows.h"

namespace frontend {

Module1State& Module1()
{
    static Module1State state;
    return state;
}

toolkit::WindowSlot<Form1>& Form1Slot()
{
    static toolkit::WindowSlot<Form1> slot;
    return slot;
}
toolkit::WindowSlot<Form2>& Form2Slot()
{
    static toolkit::WindowSlot<Form2> slot;
    return slot;
}
toolkit::WindowSlot<Form3>& Form3Slot()
{
    static toolkit::WindowSlot<Form3> slot;
    return slot;
}
toolkit::WindowSlot<Form4>& Form4Slot()
{
    static toolkit::WindowSlot<Form4> slot;
    return slot;
}
toolkit::WindowSlot<Form5>& Form5Slot()
{
    static toolkit::WindowSlot<Form5> slot;
    return slot;
}
toolkit::WindowSlot<Form6>& Form6Slot()
{
    static toolkit::WindowSlot<Form6> slot;
    return slot;
}
toolkit::WindowSlot<Form7>& Form7Slot()
{
    static toolkit::WindowSlot<Form7> slot;
    return slot;
}

void DrawPddGraph()
{
    DrawPddGraph(*Form2Slot().get()->Picture1, Module1().Record);
}

void DiscardAllWindows()
{
    delete form11Slot().peek();
    delete form10Slot().peek();
    delete form9Slot().peek();
    delete form8Slot().peek();
    delete Form7Slot().peek();
    delete Form6Slot().peek();
    delete Form5Slot().peek();
    delete Form2Slot().peek();
    delete Form1Slot().peek();
    delete Form4Slot().peek();
    delete Form3Slot().peek();
}

QString WorkingDirectory()
{
    return QDir::currentPath();
}
QString WorkingFile(const QString& name)
{
    return QDir(WorkingDirectory()).filePath(name);
}

}  // namespace frontend
