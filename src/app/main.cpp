#include <QApplication>
#include <QLabel>

// Process entry. The application shell replaces this placeholder window.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Velistra");
    QLabel placeholder("Velistra: the main window is not built yet.");
    placeholder.setWindowTitle("Velistra");
    placeholder.setMargin(40);
    placeholder.show();
    return app.exec();
}
