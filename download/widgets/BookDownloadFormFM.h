#pragma once

#include <QDialog>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;
class TBookServer;

// Searches the novel site by title or author and lists the books found; a
// double click hands a book's plain-text download to the browser. The
// search runs beside the window, so a slow site never freezes it, and
// closing the window ends the search.
class TBookDownloadForm : public QDialog {
    Q_OBJECT
public:
    explicit TBookDownloadForm(QWidget* owner = nullptr);
    ~TBookDownloadForm() override;

    // Starts a search with the key and type shown; the rows and the hint
    // come when it ends, whatever its outcome. Ignored while one runs.
    void btnSearchClick();
    // Opens the selected book's download address, if it is a web address.
    void lvListDblClick();
    bool Searching() const { return FSearch.joinable(); }

    QWidget* bsSkinPanel1;
    QLineEdit* edtSearchKey;
    QComboBox* cbbSearchType;
    QPushButton* btnSearch;
    QLabel* lblHint;
    QTreeWidget* lvList;

    std::unique_ptr<TBookServer> FBookServer;

private:
    void BuildSearchBand();
    void BuildList();
    // On the search thread: every error of a search is dropped, the
    // source's rows are the answer.
    void RunSearch(int searchType, const QString& key);
    void SearchFinished();
    void ShowRows();

    // Only this thread touches FBookServer while it runs.
    std::thread FSearch;
};
