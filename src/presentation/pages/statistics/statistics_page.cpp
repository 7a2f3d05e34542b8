#include "presentation/pages/statistics/statistics_page.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/task_group.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_view.h"
#include "presentation/pages/statistics/statistics_workbook.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/print_dialog_printer.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/utils/save_as_share_sheet.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QLabel>
#include <QPagedPaintDevice>
#include <QVBoxLayout>
#include <QtDebug>

StatisticsPage::StatisticsPage(AppContext& context, Employee employee, std::optional<EntityType> initialEntityType,
                               std::optional<ViewType> initialViewType, QWidget* parent)
    : Page(context, parent), _employee(employee),
      _state(new StatisticsState(context, employee, initialEntityType, initialViewType, this)),
      _view(new StatisticsView(*_state)), _shareSheet(std::make_shared<SaveAsShareSheet>()),
      _printer(std::make_shared<PrintDialogPrinter>()) {
    _scaffold = new MainScaffold(context, _employee, _view, QStringLiteral("Statistiche"), Icons::bar_chart, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    auto* refresh = new NeumorphicButton(Icons::refresh, QString());
    refresh->setObjectName(QStringLiteral("refreshStatisticsAction"));
    refresh->setToolTip(QStringLiteral("Ricarica statistiche"));
    refresh->setContentColor(NeumorphicConstants::getIconColor());
    connect(refresh, &QAbstractButton::clicked, this, &StatisticsPage::_loadData);
    connect(&context.theme(), &ThemeProvider::changed, refresh,
            [refresh] { refresh->setContentColor(NeumorphicConstants::getIconColor()); });
    _refresh = refresh;
    _scaffold->setActions({_refresh});
    _buildExportSpeedDial();
    connect(_state, &StatisticsState::changed, this, &StatisticsPage::_syncDial);
}

void StatisticsPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // The first load starts when the page first comes on screen: a page made and never shown asks nothing.
    if (_started)
        return;
    _started = true;
    _loadData();
}

StatisticsPage::~StatisticsPage() = default;

void StatisticsPage::setShareSheet(std::shared_ptr<ShareSheet> shareSheet) {
    _shareSheet = std::move(shareSheet);
}

void StatisticsPage::setDocumentPrinter(std::shared_ptr<DocumentPrinter> printer) {
    _printer = std::move(printer);
}

void StatisticsPage::_loadData() {
    run(_state->loadData());
}

void StatisticsPage::_buildExportSpeedDial() {
    _dial = new StatisticsSpeedDial(context().theme());
    connect(_dial, &StatisticsSpeedDial::pdfRequested, this, [this] { run(_generatePdf()); });
    connect(_dial, &StatisticsSpeedDial::excelRequested, this, [this] { run(_generateExcel(_dialRect())); });
    _scaffold->setFloatingActionButton(_dial);
    _syncDial();
}

void StatisticsPage::_syncDial() {
    // The export control is there only while rows are shown.
    const bool rows = !_state->filteredData().isEmpty();
    if (!rows)
        _dial->setOpen(false);
    _dial->setVisible(rows);
}

QRect StatisticsPage::_dialRect() const {
    return QRect(_dial->mapTo(window(), QPoint(0, 0)), _dial->size());
}

StatisticsExportData StatisticsPage::exportData() const {
    StatisticsExportData data;
    data.entity = _state->selectedEntityType();
    data.view = _state->selectedViewType();
    data.year = _state->selectedYear();
    data.month = _state->selectedMonth();
    data.headers = _view->columns();
    data.rows = _state->filteredData();
    data.generatedAt = context().clock().now();
    return data;
}

QCoro::Task<> StatisticsPage::_generateExcel(QRect anchor) {
    auto alive = guard();
    const StatisticsExportData data = exportData();
    const QString folder = PrivateTempFolder::path();
    const std::optional<QString> path = StatisticsWorkbook::writeFile(data, folder);
    if (!path) {
        notices().show(QStringLiteral("Errore durante la creazione del file Excel."), Notices::red(),
                       std::chrono::seconds(4));
        co_return;
    }
    const QStringList files{*path};
    const QString text = QStringLiteral("Statistiche Flottaxis");
    const QString subject = data.workbookFileName();
    QWidget* parent = window();
    std::shared_ptr<ShareSheet> sheet = _shareSheet;
    auto share = sheet->shareFiles(files, text, subject, anchor, parent);
    auto shared = settle(std::move(share));
    const Settled<void> outcome = co_await shared;
    // A share sheet that could not share ends the export without a notice; the console says why.
    if (!outcome.ok())
        qWarning().noquote() << "Condivisione del file Excel non riuscita:" << AppException::describe(outcome.failure);
}

QCoro::Task<> StatisticsPage::_generatePdf() {
    auto alive = guard();
    _state->setLoading(true);
    const StatisticsExportData data = exportData();
    auto print = _printPdf(data);
    auto printed = settle(std::move(print));
    const Settled<void> outcome = co_await printed;
    if (!alive)
        co_return;
    if (!outcome.ok())
        notices().show(QStringLiteral("Errore durante la generazione del PDF: ") +
                           AppException::describe(outcome.failure),
                       Notices::red());
    _state->setLoading(false);
}

QCoro::Task<> StatisticsPage::_printPdf(StatisticsExportData data) {
    std::shared_ptr<DocumentPrinter> printer = _printer;
    QWidget* parent = window();
    PdfFontLoader& fonts = context().pdfFonts();
    fonts.loadFonts();
    DocumentPrinter::Document document;
    document.name = data.pdfTitle() + QStringLiteral(".pdf");
    document.pdf = StatisticsPdf::encode(data, fonts);
    // The printer may paint after this task ended; the fonts stay for the whole run.
    const PdfFontLoader* fontSet = &fonts;
    document.paint = [data, fontSet](QPagedPaintDevice& device) {
        device.setPageMargins(StatisticsPdf::pageLayout().margins(), QPageLayout::Point);
        StatisticsPdf::paint(device, data, *fontSet);
    };
    auto print = printer->printDocument(document, parent);
    co_await print;
}
