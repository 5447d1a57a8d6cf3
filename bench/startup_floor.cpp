#include "first_frame.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

// The floor: a bare Qt Quick window of the same size with one rectangle, ended at its first frame.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1280, 800);
    exitAtFirstFrame(&window, "floor");
    window.show();
    return app.exec();
}
