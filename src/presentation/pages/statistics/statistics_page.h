#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/statistics/statistics_export_data.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class DocumentPrinter;
class MainScaffold;
class QAbstractButton;
class ShareSheet;
class StatisticsSpeedDial;
class StatisticsState;
class StatisticsView;

// Engagements and hours per operator or per vehicle of the company, over all time, one year or one month, as a
// sortable table with a name filter, exported as an XLSX workbook (through the share sheet) or a PDF (through the
// print dialog). Administrators see everybody; any other operator sees only the own row, and only for operators.
class StatisticsPage : public Page {
    Q_OBJECT
public:
    StatisticsPage(AppContext& context, Employee employee, std::optional<EntityType> initialEntityType = std::nullopt,
                   std::optional<ViewType> initialViewType = std::nullopt, QWidget* parent = nullptr);
    ~StatisticsPage() override;

    // The platform's share sheet and print dialog unless a test gives others.
    void setShareSheet(std::shared_ptr<ShareSheet> shareSheet);
    void setDocumentPrinter(std::shared_ptr<DocumentPrinter> printer);

    StatisticsState& state() const { return *_state; }
    StatisticsView* view() const { return _view; }
    MainScaffold* scaffold() const { return _scaffold; }
    StatisticsSpeedDial* exportDial() const { return _dial; }
    QAbstractButton* refreshButton() const { return _refresh; }

    // The rows shown, with the choice they were loaded for and the headers of the moment.
    StatisticsExportData exportData() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _loadData();
    // anchor: the export control's rectangle in window coordinates.
    QCoro::Task<> _generateExcel(QRect anchor);
    QCoro::Task<> _generatePdf();
    // Lays the document out and hands it to the printer.
    QCoro::Task<> _printPdf(StatisticsExportData data);
    void _buildExportSpeedDial();
    void _syncDial();
    QRect _dialRect() const;

    Employee _employee;
    StatisticsState* _state;
    StatisticsView* _view;
    MainScaffold* _scaffold;
    StatisticsSpeedDial* _dial = nullptr;
    QAbstractButton* _refresh = nullptr;
    std::shared_ptr<ShareSheet> _shareSheet;
    std::shared_ptr<DocumentPrinter> _printer;
    bool _started = false;
};
