/*
 * Checks the form model behind the engagement editor by feeding it text as a user would type it
 * and comparing what comes back. A test either starts from a stored engagement loaded through
 * opened(), or constructs the model directly for a new or not yet loaded one. Typed dates, times
 * and colours change the model's state, which is then read through getters, the save check or a
 * draft. No model is shared between tests, so they don't depend on each other's order.
 */
#include "presentation/pages/editor/engagement_form_model.h"

#include <QTest>

namespace {
// The flag is optional, so a caller can also pass an unset value, distinct from false. Company 5
// is the same one that stored() uses.
Employee user(std::optional<bool> admin) {
    Employee e;
    e.id = 1;
    e.companyId = 5;
    e.isAdmin = admin;
    return e;
}

// A day of March 2026 in local time, so expected values are fixed and independent of today's date.
QDateTime at(int day, int hour, int minute = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

// A series of 0 stands for an engagement outside any series; loadedEngagement() relies on this.
Engagement stored(int id, QDateTime start, QDateTime end, int series = 0) {
    Engagement e;
    e.id = id;
    e.companyId = 5;
    e.dateIni = start;
    e.dateEnd = end;
    e.idDuplicate = series;
    return e;
}

// The model of engagement 100 as the editor opens it: its own day and times, its links, and the resources read.
EngagementFormModel opened(const Engagement& engagement, QList<int> employees, QList<int> vehicles) {
    EngagementFormModel model(user(true), engagement.id);
    QList<LinkEngagementEmployee> employeeLinks;
    // Ids are linked in the given order and repeats are kept, so a test can hand the model
    // duplicate links.
    for (int id : employees) {
        LinkEngagementEmployee link;
        link.employeeId = id;
        employeeLinks << link;
    }
    QList<LinkEngagementVehicle> vehicleLinks;
    for (int id : vehicles) {
        LinkEngagementVehicle link;
        link.vehicleId = id;
        vehicleLinks << link;
    }
    model.loadEngagement(engagement, {}, {}, employeeLinks, vehicleLinks);
    return model;
}
} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data, and finds both
// through the meta-object, so they must stay private slots and their names must match.
class TestEngagementFormModel : public QObject {
    Q_OBJECT
private slots:
    // The checks in their order: fields and span first, then the resources, then the order of the times.
    void checkSave_data() {
        QTest::addColumn<bool>("fieldsValid");
        QTest::addColumn<QString>("end"); // "" none
        QTest::addColumn<QList<int>>("vehicles");
        // The enum travels as an int, so neither the column nor the comparison needs it registered
        // or printable.
        QTest::addColumn<int>("found");
        using Check = EngagementFormModel::SaveCheck;
        QTest::newRow("ready") << true << "11:00" << QList<int>{20} << int(Check::Ready);
        QTest::newRow("a field refused") << false << "11:00" << QList<int>{20} << int(Check::MissingFields);
        QTest::newRow("no end time") << true << "" << QList<int>{20} << int(Check::MissingFields);
        QTest::newRow("no resources") << true << "11:00" << QList<int>{} << int(Check::MissingResources);
        // Two rules are broken here: 08:00 is before the 09:00 start and nothing is chosen.
        // Expecting MissingResources pins which one is reported first.
        QTest::newRow("no resources before the time order")
            << true << "08:00" << QList<int>{} << int(Check::MissingResources);
        // An equal time is refused too: an engagement must last longer than zero minutes.
        QTest::newRow("end at the start") << true << "09:00" << QList<int>{20} << int(Check::EndNotAfterStart);
        QTest::newRow("end before the start") << true << "08:55" << QList<int>{20} << int(Check::EndNotAfterStart);
    }
    void checkSave() {
        QFETCH(bool, fieldsValid);
        QFETCH(QString, end);
        QFETCH(QList<int>, vehicles);
        QFETCH(int, found);
        EngagementFormModel model = opened(stored(100, at(16, 9), at(16, 11)), {}, vehicles);
        // False addresses the end time, true the start. The start stays at the loaded 09:00, and
        // the empty text of the "no end time" row clears the loaded 11:00.
        model.typeTime(false, end);
        // The draft is blank even in the "ready" row, so the verdict on the text fields comes from
        // the bool and not from an empty title.
        QCOMPARE(int(model.checkSave(fieldsValid, EngagementDraft())), found);
    }

    // The day and times of the form; a loaded engagement that ends on a later day keeps that many days.
    void draftSpan_data() {
        QTest::addColumn<QDateTime>("loadedStart");
        QTest::addColumn<QDateTime>("loadedEnd");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDateTime>("draftStart");
        QTest::addColumn<QDateTime>("draftEnd");
        QTest::newRow("same day") << at(16, 9) << at(16, 11) << "17/03/2026"
                                  << "10:00"
                                  << "12:30" << at(17, 10) << at(17, 12, 30);
        // Loaded from the 18th to the 19th, so one day apart; moving the start to the 20th must
        // take the end to the 21st.
        QTest::newRow("two days") << at(18, 8) << at(19, 17) << "20/03/2026"
                                  << "08:00"
                                  << "17:00" << at(20, 8) << at(21, 17);
        // The end clock time is earlier than the start, yet the span is valid because the loaded
        // one-day distance is kept.
        QTest::newRow("overnight") << at(16, 22) << at(17, 2) << "16/03/2026"
                                   << "22:00"
                                   << "02:00" << at(16, 22) << at(17, 2);
        // The loaded distance would be minus one day. It counts as zero, so the end falls on the
        // 16th at 11:00 and not on the 15th.
        QTest::newRow("stored end before its start") << at(16, 9) << at(15, 11) << "16/03/2026"
                                                     << "09:00"
                                                     << "11:00" << at(16, 9) << at(16, 11);
    }
    void draftSpan() {
        QFETCH(QDateTime, loadedStart);
        QFETCH(QDateTime, loadedEnd);
        QFETCH(QString, day);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDateTime, draftStart);
        QFETCH(QDateTime, draftEnd);
        EngagementFormModel model = opened(stored(100, loadedStart, loadedEnd), {2}, {20});
        model.typeDate(day);
        model.typeTime(true, start);
        model.typeTime(false, end);
        // The caller supplies the texts and the model adds its own span and chosen ids, so the
        // title must come through unchanged.
        EngagementDraft texts;
        texts.title = QStringLiteral("Consegna");
        const EngagementDraft draft = model.draft(texts);
        QCOMPARE(draft.start, draftStart);
        QCOMPARE(draft.end, draftEnd);
        QCOMPARE(draft.title, QString("Consegna"));
        QCOMPARE(draft.employeeIds, QList<int>{2});
        QCOMPARE(draft.vehicleIds, QList<int>{20});
    }

    // Copies keep the form's clock times on one day, whatever day the loaded engagement ends on.
    void copyDraftKeepsTheClockTimes() {
        EngagementFormModel model = opened(stored(101, at(18, 8), at(19, 17)), {3}, {});
        // The date argument is only a fallback: the form still holds the 18th, so the 30th is
        // ignored.
        const EngagementDraft copy = model.copyDraft(EngagementDraft(), QDate(2026, 3, 30));
        QCOMPARE(copy.start, at(18, 8));
        QCOMPARE(copy.end, at(18, 17));
        // With the day cleared, the fallback applies, while the clock times 08:00 and 17:00
        // survive.
        model.typeDate(QString());
        const EngagementDraft undated = model.copyDraft(EngagementDraft(), QDate(2026, 3, 30));
        QCOMPARE(undated.start, at(30, 8));
        QCOMPARE(undated.end, at(30, 17));
    }

    // Typing: an empty text clears, an unreadable one keeps the last readable value.
    void typing() {
        EngagementFormModel model = opened(stored(100, at(16, 9), at(16, 11)), {}, {});
        model.typeDate(QStringLiteral("16/0"));
        // The loaded value still carries its 09:00, which shows that the half-typed date replaced
        // nothing.
        QCOMPARE(model.selectedDate(), std::optional<QDateTime>(at(16, 9)));
        model.typeDate(QStringLiteral("1/4/2026"));
        // Day comes first and single digits are accepted, giving 1 April. A typed date is held at
        // midnight, since the times are kept separately.
        QCOMPARE(model.selectedDate(), std::optional<QDateTime>(QDateTime(QDate(2026, 4, 1), QTime(0, 0))));
        model.typeDate(QString());
        QVERIFY(!model.selectedDate());
        model.typeTime(true, QStringLiteral("9:3x"));
        QCOMPARE(model.startTime(), std::optional<QTime>(QTime(9, 0)));
        model.typeTime(true, QString());
        QVERIFY(!model.startTime());
        // The colour is read rather than assumed, because the stored engagement sets none.
        const QColor before = model.selectedColor();
        QVERIFY(!model.typeColor(QStringLiteral("#12345")));
        QCOMPARE(model.selectedColor(), before);
        QVERIFY(model.typeColor(QStringLiteral("#112233")));
        // The typed colour has no alpha part, so it must come out fully opaque, hence the leading
        // FF.
        QCOMPARE(model.selectedColor().rgba(), 0xFF112233u);
    }

    // An operator linked twice is chosen once; the documents are kept under the series where there is one.
    void loadedEngagement_data() {
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("documentsKey");
        QTest::newRow("alone") << 0 << 100;
        QTest::newRow("in a series") << 110 << 110;
    }
    void loadedEngagement() {
        QFETCH(int, series);
        QFETCH(int, documentsKey);
        EngagementFormModel model = opened(stored(100, at(16, 9), at(16, 11), series), {2, 2, 3}, {20});
        QCOMPARE(model.selectedEmployeeIds(), (QList<int>{2, 3}));
        // value_or folds an unset series into 0, so one column serves both rows.
        QCOMPARE(model.series().value_or(0), series);
        QCOMPARE(model.documentsKey(), std::optional<int>(documentsKey));
        QCOMPARE(model.title(), QString("Modifica Intervento"));
        // A new engagement has no id and no series, so there is nothing to key documents by.
        QVERIFY(!EngagementFormModel(user(true), std::nullopt).documentsKey());
    }

    // A new engagement starts on the day of the clock at the next full hour, for an hour.
    void startNew_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::newRow("afternoon") << QTime(14, 20) << QTime(15, 0) << QTime(16, 0);
        // An exact hour still moves on: 09:00 gives 10:00, not 09:00.
        QTest::newRow("on the hour") << QTime(9, 0) << QTime(10, 0) << QTime(11, 0);
        QTest::newRow("late") << QTime(23, 40) << QTime(0, 0) << QTime(1, 0);
    }
    void startNew() {
        QFETCH(QTime, now);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        EngagementFormModel model(user(true), std::nullopt);
        // The clock is passed in, so the result doesn't depend on when the test runs.
        model.startNew(QDateTime(QDate(2026, 3, 16), now, Qt::LocalTime));
        QCOMPARE(model.selectedDate(), std::optional<QDateTime>(at(16, 0)));
        QCOMPARE(model.startTime(), std::optional<QTime>(start));
        QCOMPARE(model.endTime(), std::optional<QTime>(end));
    }

    // The red border of the selectors: only after a save was tried, while nothing is chosen.
    void resourceError() {
        EngagementFormModel model(user(true), std::nullopt);
        QVERIFY(!model.showsResourceError());
        model.markSaveAttempted();
        QVERIFY(model.showsResourceError());
        // One vehicle is enough to clear the error, with no employee chosen.
        model.selectVehicles({21});
        QVERIFY(!model.showsResourceError());
    }

    void companyStorage_data() {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("storage"); // -1 absent
        QTest::addColumn<bool>("hasStorage");
        QTest::newRow("not read yet") << false << 1 << false;
        // Here -2 is a marker of this table: the company is handed over as an empty optional.
        QTest::newRow("unreadable") << true << -2 << false;
        // A company whose storage field was never set counts as having storage; only an explicit 0
        // in the next row denies it.
        QTest::newRow("absent") << true << -1 << true;
        QTest::newRow("none") << true << 0 << false;
        QTest::newRow("drive") << true << 1 << true;
    }
    void companyStorage() {
        QFETCH(bool, read);
        QFETCH(int, storage);
        QFETCH(bool, hasStorage);
        EngagementFormModel model(user(false), 100);
        if (read) {
            std::optional<Company> company;
            if (storage != -2) {
                company.emplace();
                if (storage >= 0)
                    company->storageService = storage;
            }
            // Even an empty optional ends the loading state, so a failed read isn't mistaken for
            // one still pending.
            model.setCompany(company);
        }
        QCOMPARE(model.companyHasStorage(), hasStorage);
        QCOMPARE(model.isLoadingCompany(), !read);
    }
};

// Supplies main() with a Qt application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEngagementFormModel)
#include "tst_engagement_form_model.moc"
