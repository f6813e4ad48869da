// The library's queries beside SQLite running the very statements they run (recorded from
// the library's own connections, replayed on the same files, every row stepped and every
// column read as stored, into nothing), in the same run:
//  - each kind's query at ROWS rows (200,000 by default) and how its cost grows from a
//    quarter of ROWS to ROWS: call history (names put to the numbers from the address book), contacts,
//    notes, calendar, reminders, voice memos (each matched to its file);
//  - on a backup of phone size (ROWS manifest entries, ROWS messages in ROWS/100 threads,
//    ROWS/4 contacts, ROWS/10 notes of 1 KB, ROWS/10 photos, and some of every other kind):
//    "all eleven counts" (KindStatus of every code, as Start Scan asks for them), and the
//    memory of a session that scans and queries every kind, beside the size of the backup's
//    databases and manifest.
// Messages, attachments, Safari and photos are read outside the kinds this benchmark was
// written with; they are measured all the same, so that the table shows them.
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "backup_builder.h"
#include "backupcore.h"
#include "bench_util.h"
#include "calendar_fixture.h"
#include "device_schemas.h"
#include "device_schemas_media.h"
#include "device_schemas_sms.h"
#include "media_fixture.h"
#include "photo_fixture.h"
#include "recording_fixture.h"
#include "sms_fixture.h"

namespace {

// ---- The statements the library runs, as SQLite reports them on its connections.

struct Statement {
    std::string file;
    std::string sql;
};

std::mutex recordedLock;
std::vector<Statement> recorded;
bool recording = false;

int OnTrace(unsigned, void*, void* prepared, void*) {
    auto* statement = static_cast<sqlite3_stmt*>(prepared);
    const char* sql = sqlite3_sql(statement);
    const char* file = sqlite3_db_filename(sqlite3_db_handle(statement), "main");
    std::lock_guard<std::mutex> hold(recordedLock);
    if (recording && sql != nullptr && file != nullptr && *file != '\0') {
        recorded.push_back({file, sql});
    }
    return 0;
}

int TraceNewConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &OnTrace, nullptr);
    return SQLITE_OK;
}

// The statements that `work` makes the library run.
std::vector<Statement> Record(const std::function<void()>& work) {
    {
        std::lock_guard<std::mutex> hold(recordedLock);
        recorded.clear();
        recording = true;
    }
    work();
    std::lock_guard<std::mutex> hold(recordedLock);
    recording = false;
    return std::move(recorded);
}

// SQLite alone on the same statements: each file opened once, each statement stepped to its
// end with every column read as the type it holds.
size_t Replay(const std::vector<Statement>& statements) {
    std::map<std::string, sqlite3*> open;
    size_t sink = 0;
    for (const Statement& statement : statements) {
        sqlite3*& db = open[statement.file];
        if (db == nullptr) {
            const std::string uri = "file:" + statement.file + "?immutable=1";
            sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        }
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db, statement.sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            continue;
        }
        while (sqlite3_step(prepared) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(prepared);
            for (int column = 0; column < columns; ++column) {
                switch (sqlite3_column_type(prepared, column)) {
                    case SQLITE_INTEGER:
                        sink += static_cast<size_t>(sqlite3_column_int64(prepared, column));
                        break;
                    case SQLITE_FLOAT:
                        sink += static_cast<size_t>(sqlite3_column_double(prepared, column));
                        break;
                    case SQLITE_TEXT:
                        sqlite3_column_text(prepared, column);
                        sink += static_cast<size_t>(sqlite3_column_bytes(prepared, column));
                        break;
                    case SQLITE_BLOB:
                        sqlite3_column_blob(prepared, column);
                        sink += static_cast<size_t>(sqlite3_column_bytes(prepared, column));
                        break;
                    default:
                        break;
                }
            }
        }
        sqlite3_finalize(prepared);
    }
    for (auto& entry : open) {
        sqlite3_close(entry.second);
    }
    return sink;
}

// ---- Backups.

std::string Count(int n) {
    return std::to_string(n);
}

// Rows made by SQLite itself, so that writing a large backup stays quick.
std::string Series(int n) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + Count(n) +
           ") ";
}

std::string CallScript(int calls, int named) {
    // Every other call is from a number the address book holds (of `named` persons).
    return std::string(fixture::kCallHistorySchema) + "BEGIN;" + Series(calls) +
           "INSERT INTO call (address, date, flags, duration, country_code, network_code) "
           "SELECT CASE WHEN i % 2 = 0 THEN '+1415' || (5000000 + i / 2 % " +
           Count(std::max(named, 1)) +
           ") ELSE '+4930' || (1000000 + i) END, 1370000000 + i * 60, 4 + i % 2, i % 600, 'us', "
           "'410' FROM n; COMMIT;";
}

std::string AddressBookScript(int persons) {
    return std::string(fixture::kAddressBookSchema) + "BEGIN;" + Series(persons) +
           "INSERT INTO ABPerson (ROWID, First, Last, Organization, Note, CreationDate) SELECT "
           "i, 'First' || i, 'Last' || i, 'Company ' || (i % 100), 'A note on person ' || i, "
           "400000000 + i FROM n;"
           "INSERT INTO ABMultiValueLabel (rowid, value) VALUES (1, '_$!<Mobile>!$_'), (2, "
           "'_$!<Work>!$_');"
           "INSERT INTO ABMultiValue (record_id, property, label, value) SELECT ROWID, 3, 1, "
           "'+1415' || (5000000 + ROWID - 1) FROM ABPerson;"
           "INSERT INTO ABMultiValue (record_id, property, label, value) SELECT ROWID, 4, 2, "
           "'person' || ROWID || '@example.org' FROM ABPerson; COMMIT;";
}

std::string NotesScript(int notes, int bodyBytes) {
    return std::string(fixture::kNotesSchema) + "BEGIN;" + Series(notes) +
           "INSERT INTO ZNOTE (Z_PK, ZBODY, ZCREATIONDATE, ZMODIFICATIONDATE, ZTITLE) SELECT i, "
           "i, 400000000 + i, 400100000 + i, 'Note ' || i FROM n;" +
           Series(notes) +
           "INSERT INTO ZNOTEBODY (Z_PK, ZOWNER, ZCONTENT) SELECT i, i, '<div>' || "
           "substr(replace(hex(zeroblob(" +
           Count(bodyBytes) + ")), '00', 'note text '), 1, " + Count(bodyBytes) +
           ") || '</div>' FROM n; COMMIT;";
}

std::string CalendarScript(int events, int reminders) {
    return std::string(fixture::kCalendarSchema) + "BEGIN;" +
           "INSERT INTO Calendar (ROWID, title) VALUES (1, 'Work'), (2, 'Reminders');"
           "INSERT INTO Location (ROWID, title) VALUES (1, 'Room 4');" +
           Series(events) +
           "INSERT INTO CalendarItem (summary, location_id, description, start_date, end_date, "
           "start_tz, all_day, calendar_id, status) SELECT 'Meeting ' || i, 1, 'About item ' || "
           "i, 400000000 + i * 3600, 400001800 + i * 3600, 'Europe/Berlin', 0, 1, 0 FROM n;" +
           Series(reminders) +
           "INSERT INTO CalendarItem (summary, description, start_date, start_tz, all_day, "
           "calendar_id, status) SELECT 'Reminder ' || i, 'To do ' || i, 400000000 + i * 60, "
           "'_float', 0, 2, i % 2 FROM n; COMMIT;";
}

std::string RecordingsScript(int memos) {
    return std::string(fixture::kRecordingsSchema) + "BEGIN;" + Series(memos) +
           "INSERT INTO ZRECORDING (Z_PK, ZDATE, ZDURATION, ZPATH) SELECT i, 400000000 + i, "
           "i % 300, '/var/mobile/Media/Recordings/' || (20130000 + i) || '.m4a' FROM n; "
           "COMMIT;";
}

void AddFiller(fixture::BackupBuilder& builder, int entries) {
    for (int i = 0; i < entries; ++i) {
        fixture::ManifestEntry entry;
        entry.domain = "AppDomain-com.example.app" + std::to_string(i % 97);
        entry.path = "Library/Caches/file" + std::to_string(i) + ".dat";
        entry.length = 1000;
        builder.AddEntry(entry);
    }
}

// Every memo listed in the manifest; only the first `stored` backed up as files.
void AddMemoFiles(fixture::BackupBuilder& builder, int memos, int stored) {
    for (int i = 1; i <= memos; ++i) {
        const std::string path = "Media/Recordings/" + std::to_string(20130000 + i) + ".m4a";
        if (i <= stored) {
            builder.AddFile("MediaDomain", path, "memo audio");
        } else {
            fixture::ManifestEntry entry;
            entry.domain = "MediaDomain";
            entry.path = path;
            builder.AddEntry(entry);
        }
    }
}

// A backup with the kinds of this benchmark at `rows` rows each.
void WriteKindsBackup(const std::string& root, int rows) {
    fixture::BackupBuilder builder(root, "kinds");
    builder.DeviceName("Kinds iPhone");
    builder.AddDatabase("WirelessDomain", "Library/CallHistory/call_history.db",
                        CallScript(rows, rows));
    builder.AddDatabase("HomeDomain", "Library/AddressBook/AddressBook.sqlitedb",
                        AddressBookScript(rows));
    builder.AddDatabase("HomeDomain", "Library/Notes/notes.sqlite", NotesScript(rows, 200));
    builder.AddDatabase(fixture::kCalendarDomain, fixture::kCalendarPath,
                        CalendarScript(rows, rows));
    builder.AddDatabase(fixture::kRecordingsDomain, fixture::kRecordingsPath,
                        RecordingsScript(rows));
    AddMemoFiles(builder, rows, 1000);
    AddFiller(builder, 1000);
    builder.Write();
}

std::string MessageRows(int threads, int messages) {
    return Series(threads) +
           "INSERT INTO handle (ROWID,id,country,service,uncanonicalized_id) SELECT i, "
           "'+1415' || (5000000 + i - 1), 'us', 'SMS', '415' || (5000000 + i - 1) FROM n;" +
           Series(threads) +
           "INSERT INTO chat (ROWID,guid,style,state,chat_identifier,service_name) SELECT i, "
           "'SMS;-;+1415' || (5000000 + i - 1), 45, 3, '+1415' || (5000000 + i - 1), 'SMS' FROM "
           "n;"
           "INSERT INTO chat_handle_join (chat_id,handle_id) SELECT ROWID, ROWID FROM chat;" +
           Series(messages) +
           "INSERT INTO message (ROWID,guid,text,handle_id,service,date,is_from_me,is_read) "
           "SELECT i, 'guid-' || i, 'Message number ' || i || ', a line of ordinary length to "
           "stand for a real text.', (i % " +
           Count(threads) +
           ") + 1, 'SMS', 390000000 + i * 60, i % 3 = 0, 1 FROM n;"
           "INSERT INTO chat_message_join (chat_id,message_id) SELECT handle_id, ROWID FROM "
           "message;";
}

// A backup of phone size: `rows` manifest entries in all, `rows` messages in rows/100
// threads, rows/4 contacts, rows/10 notes of 1 KB, rows/10 photos, and some of every other
// kind. Returns the bytes of its databases and manifest.
uint64_t WritePhoneBackup(const std::string& root, int rows) {
    fixture::BackupBuilder builder(root, "phone");
    builder.DeviceName("Phone of today");
    const int threads = std::max(rows / 100, 1);
    fixture::MessagesScript messages;
    messages.AddSql(MessageRows(threads, rows));
    std::vector<std::string> databases;
    databases.push_back(fixture::AddMessagesDatabase(builder, messages));
    databases.push_back(builder.AddDatabase("HomeDomain",
                                            "Library/AddressBook/AddressBook.sqlitedb",
                                            AddressBookScript(std::max(rows / 4, 1))));
    databases.push_back(builder.AddDatabase("HomeDomain", "Library/Notes/notes.sqlite",
                                            NotesScript(std::max(rows / 10, 1), 1024)));
    databases.push_back(builder.AddDatabase("WirelessDomain",
                                            "Library/CallHistory/call_history.db",
                                            CallScript(std::max(rows / 20, 1), rows / 4)));
    databases.push_back(builder.AddDatabase(fixture::kCalendarDomain, fixture::kCalendarPath,
                                            CalendarScript(std::max(rows / 40, 1),
                                                           std::max(rows / 200, 1))));
    const int memos = std::max(rows / 2000, 1);
    databases.push_back(builder.AddDatabase(fixture::kRecordingsDomain, fixture::kRecordingsPath,
                                            RecordingsScript(memos)));
    AddMemoFiles(builder, memos, memos);
    const int photos = std::max(rows / 10, 1);
    {
        std::vector<fixture::PhotoAsset> assets;
        const std::string jpeg = fixture::JpegBytes();
        for (int i = 0; i < photos; ++i) {
            char folder[64];
            char name[32];
            std::snprintf(folder, sizeof folder, "DCIM/%03dAPPLE", 100 + i / 1000);
            std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
            fixture::PhotoAsset asset;
            asset.directory = folder;
            asset.fileName = name;
            asset.bytes = jpeg;
            assets.push_back(asset);
        }
        databases.push_back(fixture::AddPhotoLibrary(builder, assets));
    }
    const int used = memos + photos + 7;
    AddFiller(builder, std::max(rows - used, 0));
    builder.Write();
    databases.push_back(builder.Folder() + "Manifest.mbdb");
    databases.push_back(builder.Folder() + "Manifest.db");
    uint64_t bytes = 0;
    for (const std::string& path : databases) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            bytes += static_cast<uint64_t>(st.st_size);
        }
    }
    return bytes;
}

// ---- The figures.

struct KindCase {
    const char* name;
    uint32_t code;
};

const KindCase kOwnKinds[] = {
    {"call history", kKindCallHistory}, {"contacts", kKindContacts},
    {"notes", kKindNotes},              {"calendar", kKindCalendar},
    {"reminders", kKindReminders},      {"voice memos", kKindVoiceMemos},
};

const char* const kCodeNames[kKindCount] = {
    "call history", "contacts", "messages",    "attachments", "notes",  "Safari",
    "calendar",     "reminders", "voice memos", "camera roll", "photos"};

// One fresh backup list per round: the kinds keep what they read, so a query on a list that
// has answered once costs nothing.
struct FreshList {
    DataRecoveryService* service;
    BackupRecord* list = nullptr;
    void Renew() {
        service->FreeBackupList(list);
        list = service->ScanBackups();
    }
    ~FreshList() { service->FreeBackupList(list); }
};

// Trees of the timed queries, freed after the clock stops: the query is the call; what
// the caller then does with its tree (the program converts and frees it) is the caller's.
std::vector<plist_t> pendingTrees;

void FreePendingTrees() {
    for (plist_t tree : pendingTrees) {
        plist_free(tree);
    }
    pendingTrees.clear();
}

// Our time of `query` on a fresh list in each round, beside the replay of `statements`.
bench::Comparison CompareQuery(const std::string& work, FreshList& fresh,
                               const std::function<void(BackupRecord*)>& query,
                               const std::vector<Statement>& statements) {
    bench::Times ours;
    bench::Times limit;
    fresh.Renew();
    query(fresh.list);
    FreePendingTrees();
    Replay(statements);
    const int rounds = bench::Rounds();
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (round % 2 == 0);
            if (oursNow) {
                fresh.Renew();
                bench::SettleHeap();
                const bench::Clock::time_point start = bench::Clock::now();
                query(fresh.list);
                ours.values.push_back(bench::MillisecondsSince(start));
                FreePendingTrees();
            } else {
                bench::LeanHeap();
                const bench::Clock::time_point start = bench::Clock::now();
                Replay(statements);
                limit.values.push_back(bench::MillisecondsSince(start));
            }
        }
    }
    bench::Comparison c{ours, limit};
    std::printf("%-44s ours min %9.1f ms median %9.1f ms | limit min %9.1f ms median %9.1f ms "
                "| ratio %.2f\n",
                work.c_str(), ours.Min(), ours.Median(), limit.Min(), limit.Median(), c.Ratio());
    std::fflush(stdout);
    return c;
}

void Query(BackupRecord* list, uint32_t code) {
    DataRecoveryService* service = CreateDataRecoveryService();
    plist_t tree = service->QueryKind(list, code);
    if (tree != nullptr) {
        pendingTrees.push_back(tree);
    }
    FreeiDeviceBackupService(service);
}

void AllCounts(BackupRecord* list) {
    for (uint32_t code = 0; code < kKindCount; ++code) {
        int32_t rows = 0;
        KindStatus(list, code, &rows);
    }
}

// The session of the program on the phone backup: the scan, then every kind queried and its
// tree freed (the program turns each into its records at once).
void Session(DataRecoveryService* service) {
    const double start = bench::ResidentMegabytes();
    BackupRecord* list = service->ScanBackups();
    std::fprintf(stderr, "  scan: resident %+.0f MB, peak %+.0f MB\n",
                 bench::ResidentMegabytes() - start, bench::ResidentMegabytes("VmHWM:") - start);
    for (uint32_t code = 0; code < kKindCount; ++code) {
        plist_t tree = service->QueryKind(list, code);
        const double withTree = bench::ResidentMegabytes();
        plist_free(tree);
        std::fprintf(stderr,
                     "  %s: resident %+.0f MB with its tree, %+.0f MB after, peak %+.0f MB; "
                     "heap in use %.0f MB after\n",
                     kCodeNames[code], withTree - start, bench::ResidentMegabytes() - start,
                     bench::ResidentMegabytes("VmHWM:") - start,
                     static_cast<double>(mallinfo2().uordblks) / (1024 * 1024));
    }
    service->FreeBackupList(list);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--memory") {
        setenv("XDG_DATA_HOME", argv[2], 1);
        DataRecoveryService* service = CreateDataRecoveryService();
        bench::PrintMemory(bench::PeakGrowthMegabytes([&] { Session(service); }));
        FreeiDeviceBackupService(service);
        return 0;
    }
    const int rows = bench::Rows(argc, argv);
    const char* only = std::getenv("HARVEST_BENCH_KIND");
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&TraceNewConnection));
    DataRecoveryService* service = CreateDataRecoveryService();

    // Each kind at a quarter of ROWS and at ROWS rows. (Four times ROWS would hold trees of
    // many gigabytes: a libplist node costs about a hundred bytes.)
    std::map<uint32_t, double> minima[2];
    std::map<uint32_t, double> limitMinima[2];
    const int sizes[2] = {std::max(rows / 4, 1), rows};
    // HARVEST_BENCH_KIND picks one kind of the first part, or "phone" for the second alone.
    const bool phoneOnly = only != nullptr && std::string(only) == "phone";
    for (int s = 0; s < 2 && !phoneOnly; ++s) {
        fixture::TempDir temp;
        fixture::ScopedDataHome home(temp.Path() + "data");
        const bench::Clock::time_point written = bench::Clock::now();
        WriteKindsBackup(home.BackupRoot(), sizes[s]);
        std::printf("backup of %d rows per kind written in %.0f ms\n", sizes[s],
                    bench::MillisecondsSince(written));
        std::fflush(stdout);
        FreshList fresh{service};
        for (const KindCase& kind : kOwnKinds) {
            if (only != nullptr && std::string(only) != kind.name) {
                continue;
            }
            fresh.Renew();
            const std::vector<Statement> statements =
                Record([&] { Query(fresh.list, kind.code); });
            const std::string work = std::string(kind.name) + " query, " +
                                     std::to_string(sizes[s] / 1000) + "k rows";
            const bench::Comparison c = CompareQuery(
                work, fresh, [&](BackupRecord* list) { Query(list, kind.code); },
                statements);
            minima[s][kind.code] = c.ours.Min();
            limitMinima[s][kind.code] = c.limit.Min();
            if (s == 1) {
                bench::ReportRatio(work, c, 1.5);
            }
        }
    }
    for (const KindCase& kind : kOwnKinds) {
        if (phoneOnly || (only != nullptr && std::string(only) != kind.name)) {
            continue;
        }
        bench::ReportExponent(std::string(kind.name) + " query cost growth", sizes[0],
                              minima[0][kind.code], rows, minima[1][kind.code],
                              limitMinima[0][kind.code], limitMinima[1][kind.code]);
    }

    if (only != nullptr && !phoneOnly) {
        FreeiDeviceBackupService(service);
        return 0;
    }
    // The phone backup.
    fixture::TempDir temp;
    fixture::ScopedDataHome home(temp.Path() + "data");
    const bench::Clock::time_point written = bench::Clock::now();
    const uint64_t backupBytes = WritePhoneBackup(home.BackupRoot(), rows);
    std::printf("phone backup of %d entries written in %.0f ms (%.0f MB of databases and "
                "manifest)\n",
                rows, bench::MillisecondsSince(written), static_cast<double>(backupBytes) / 1e6);
    FreshList fresh{service};
    std::vector<Statement> every;
    for (uint32_t code = 0; code < kKindCount; ++code) {
        fresh.Renew();
        const std::vector<Statement> statements = Record([&] { Query(fresh.list, code); });
        every.insert(every.end(), statements.begin(), statements.end());
        const std::string work = std::string("phone: ") + kCodeNames[code] + " query";
        const bench::Comparison c = CompareQuery(
            work, fresh, [&](BackupRecord* list) { Query(list, code); }, statements);
        if (code == kKindMessages || code == kKindAttachments || code == kKindSafari ||
            code == kKindCameraRoll || code == kKindPhotos) {
            bench::ReportRatio(work + " (reader of another line of work)", c, 1.5);
        }
    }
    const bench::Comparison counts =
        CompareQuery("phone: Start Scan -> all eleven counts", fresh, &AllCounts, every);
    bench::ReportRatio("phone: Start Scan -> all eleven counts", counts, 1.5);

    const double session = bench::MeasureInFreshProcess(argv[0], {temp.Path() + "data"});
    const double limit = static_cast<double>(backupBytes) / (1024.0 * 1024.0);
    bench::Result("phone: session memory (scan + every kind)", bench::Format("%.0f MB", session),
                  bench::Format("%.0f MB", limit), session / limit, "<= 3x",
                  session <= 3 * limit);
    FreeiDeviceBackupService(service);
    return 0;
}
