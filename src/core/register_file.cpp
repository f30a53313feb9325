/*
 * Keeps the settings register on disk in step with the key and value lists in st.core.
 * UpgradeRegister fills a missing or short file from the template. LoadRegister splits the lines
 * into the lists and, on a wrong line count, can turn to RestoreRegister, which rewrites the file
 * and calls LoadRegister again; RestoreStage in st.core ends that recursion. SaveRegister joins
 * the loaded keys to the current values, so it needs a load first.
 */
#include "core/register_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/core_services.h"

namespace reg {

const char* const InformationTitle = "Girvomat Information";
const char* const ReadOnlyText =
    "Please Remove Read-Only Property of \r\nAll Files and folders Mirtal\r\nThen press OK";
const char* const ReadOnlySaveText =
    "Please Remove Read-Only Property of \r\nAll Files and folders From Mirtal\r\nThen press OK";
const char* const DefaultsText =
    "Unable to restore backup registry\r\nDefault registry going to load\r\nCalibrate once again";

namespace {

// A setting is found by its place in this array, not by the number in its label: "[ 70 ] CRN_H_MM"
// stands at position 71. Moving or dropping an entry would shift the meaning of lines in registers
// already written. The entry "?" holds position 31 and has no "~", so SplitLine gives it an empty
// key.
const char* const Template[LineCount] = {
    "[ 0  ] M1_SPEED~1080",
    "[ 1  ] M2_SPEED~113",
    "[ 2  ] FEED_RAT_UP~5",
    "[ 3  ] FEED_RAT_DOWN~0",
    "[ 4  ] DUTY_CYCLE_TIME~60",
    "[ 5  ] DUTY_CYCLE_RATIO~50",
    "[ 6  ] ZOET_TIME~50",
    "[ 7  ] OFF_TIME~1",
    "[ 8  ] MODE_AUTO~0",
    "[ 9  ] MODE_CUT~1",
    "[ 10 ] MODE_ZOET~0",
    "[ 11 ] OPN_AUTO~1",
    "[ 12 ] OPN_CUT~1",
    "[ 13 ] OPN_ZOET~2",
    "[ 14 ] FRONTLIGHT~10",
    "[ 15 ] BACKLIGHT~0",
    "[ 16 ] BRIGHTNESS~100",
    "[ 17 ] CONTRAST~200",
    "[ 18 ] POS_STEP~1",
    "[ 19 ] M4Dir~0",
    "[ 20 ] M4steps~1000",
    "[ 21 ] M4Speed~10",
    "[ 22 ] ROT_STEP~-1",
    "[ 23 ] ROT_X~0.00",
    "[ 24 ] ROT_Y~0.00",
    "[ 25 ] ROT_Z~0.00",
    "[ 26 ] GRAPH_COLOR~0",
    "[ 27 ] GRAPH_TYPE~0",
    "[ 28 ] MEASURE_DIAMETER~1",
    "[ 29 ] ACTUAL_DIAMETER~1",
    "[ 30 ] DIAMETER_CALIBER~",
    "?",
    "[ 32 ] INNER_CONTRAST~200",
    "[ 33 ] BACK_LIGHT_VALUE~98",
    "[ 34 ] M1_DIRECTION~0",
    "[ 35 ] M1_ON/OFF~False",
    "[ 36 ] M2_ON/OFF~False",
    "[ 37 ] M3_DIRECTION~0",
    "[ 38 ] M3_ON/OFF~False",
    "[ 39 ] OLD_CARD~0",
    "[ 40 ] PROCESS_VALUE~0",
    "[ 41 ] PROCESS_START_TIME~",
    "[ 42 ] PROCESS_TOTAL_TIME~",
    "[ 43 ] PROCESS_ON/OFF~False",
    "[ 44 ] M3_INTERVAL~5000",
    "[ 45 ] M1_POSITION~0",
    "[ 46 ] M2_POSITION~0",
    "[ 47 ] M3_POSITION~0",
    "[ 48 ] M1_SIGNAL~0",
    "[ 49 ] M2_SIGNAL~0",
    "[ 50 ] M3_SIGNAL~0",
    "[ 51 ] PAUSE_TIME~0",
    "[ 52 ] STEPER_STEP~1",
    "[ 53 ] OFFTIME_MULTI~1",
    "[ 54 ] DIAM_AVG~4.289",
    "[ 55 ] DIAM_DEV~4.289",
    "[ 56 ] DIAM_SYM~EXCL",
    "[ 57 ] DIAM_DD~222",
    "[ 58 ] BOT_A_AVG~41.0",
    "[ 59 ] BOT_A_DD~",
    "[ 60 ] BOT_A_CUT~EXCL",
    "[ 61 ] BOT_A_DEVI~",
    "[ 62 ] BOT_H_AVG~43.46",
    "[ 63 ] BOT_H_MM~1.864",
    "[ 64 ] BOT_H_CUT~EXCL",
    "[ 65 ] BOT_H_DEVI~",
    "[ 66 ] CRN_A_AVG~34.0",
    "[ 67 ] CRN_A_DD~",
    "[ 68 ] CRN_A_CUT~EXCL",
    "[ 69 ] CRN_A_DEVI~",
    "[ 70 ] CRN_H_AVG~14.40",
    "[ 70 ] CRN_H_MM~0.618",
    "[ 72 ] CRN_H_CUT~EXCL",
    "[ 73 ] CRN_H_DEVI~",
    "[ 74 ] TBL_AVG~57.30",
    "[ 75 ] TBL_MM~2.458",
    "[ 76 ] TBL_CUT~EXCL",
    "[ 77 ] TBL_DEVI~",
    "[ 78 ] GRD_AVG~4.20",
    "[ 79 ] GRD_MM~0.180",
    "[ 80 ] GRD_CUT~EXCL",
    "[ 81 ] GRD_DEVI~",
    "[ 82 ] THT_AVG~62.06",
    "[ 83 ] THT_MM~2.662",
    "[ 84 ] THT_CUT~EXCL",
    "[ 85 ] THT_DEVI~",
    "[ 85 ] ACT_AVG~0.00",
    "[ 87 ] ACT_MM~0.000",
    "[ 88 ] ACT_DASH_AVG~0.00",
    "[ 89 ] ACT_DASH_MM~0.000",
    "[ 90 ] STAR~50.00",
    "[ 91 ] UPPER~50.00",
    "[ 92 ] HALVES~",
    "[ 93 ] NOTHING~",
    "[ 94 ] TL~2.370",
    "[ 95 ] CULET_OPEN~",
    "[ 96 ] CL~-5.030",
    "[ 97 ] CL_DASH~-5.030",
    "[ 98 ] LG~3.168",
    "[ 99 ] LG_16~3.138",
    "[ 100 ] UG~2.988",
    "[ 101 ] UG_16~3.018",
    "[ 102 ] KNIFE~",
    "[ 103 ] TILTING~0.00",
    "[ 104 ] SPREAD~-4.358",
    "[ 105 ] DEDUCTION~0",
    "[ 106 ] CHARNI~19",
    "[ 107 ] SIZE~3p/c",
    "[ 108 ] SHAPE~Brilliant",
    "[ 109 ] WEIGHT~0.3040",
    "[ 110 ] CUT_OVER~EXCL",
    "[ 111 ] STEPER_PIC_LEFT~-1545",
    "[ 112 ] CROWN_ANGLE_LOCK~0",
    "[ 113 ] CROWN_HEIHT_LOCK~0",
    "[ 114 ] TABLE_LOCK~False",
    "[ 115 ] FEED_STEP_MULTI~16",
    "[ 116 ] DIAMETER_RQR~4.289",
    "[ 117 ] DIAMETER_MIN~0.000",
    "[ 118 ] DIAMETER_MAX~0.000",
    "[ 119 ] DIAMETER_DEV~0.000",
    "[ 120 ] M1_SPEED_MIN~1",
    "[ 121 ] M1_SPEED_MAX~1500",
    "[ 122 ] M2_SPEED_MIN~1",
    "[ 123 ] M2_SPEED_MAX~300",
    "[ 124 ] PHOTO_NUMBER~20",
    "[ 125 ] PHOTO_TAKING_TIME~20",
    "[ 126 ] SV1~5000",
    "[ 127 ] SV2~3500",
    "[ 128 ] FEED_LIFT_AFTER_AUTO_MODE~1000",
    "[ 129 ] FEED_LIFT_AFTER_AUTO_CUT~0",
    "[ 130 ] FEED_LIFT_AFTER_AUTO_ZOET~0",
    "[ 131 ] M1_SPEED_MILTIPLIER~1",
    "[ 132 ] M2_SPEED_MILTIPLIER~1",
    "[ 133 ] M1_MOVE_STEPS~8",
    "[ 134 ] M2_MOVE_STEPS~4",
    "[ 135 ] M3_MOVE_STEPS~1",
    "[ 136 ] ALWAYS_RESET_TIME~1",
    "[ 137 ] REAL_TIME~TRUE",
    "[ 138 ] TOTAL_PROCESS_TIME~0",
    "[ 139 ] M1_MOTOR_STOP_DELAY~3500",
    "[ 140 ] SHOULD_M2_STOP~0",
    "[ 141 ] CUTTING_PHOTO_SCAN~0",
    "[ 142 ] ZOETING_PHOTO_SCAN~0",
    "[ 143 ] WORLD_ROTATION~1",
    "[ 144 ] MOVE_STYLE~True",
    "[ 145 ] M2_MOVE_BACK~5",
    "[ 146 ] SHOW_AUTOMODE~1",
    "[ 147 ] SHOW_CUTMODE~1",
    "[ 148 ] SHOW_ZOETMODE~1",
    "[ 149 ] BRUTING_CYCLE_FILE~",
    "[ 150 ] BRUTING_PROGRAM_FILE~",
    "[ 151 ] MAXIMUM_OFFTIME~60",
    "[ 152 ] MAXIMUM_ZOETTIME~250",
    "[ 153 ] X_LINE_LOCK~1",
    "[ 154 ] X_LINE_SHOW~1",
    "[ 155 ] X_LINE_COLOR~33023",
    "[ 156 ] X_LINE_STYLE~1",
    "[ 157 ] Y_LINE_LOCK~1",
    "[ 158 ] Y_LINE_SHOW~1",
    "[ 159 ] Y_LINE_COLOR~33023",
    "[ 160 ] Y_LINE_STYLE~1",
    "[ 161 ] CL_LINE_SHOW~1",
    "[ 162 ] CL_LINE_COLOR~33023",
    "[ 163 ] CL_LINE_STYLE~1",
    "[ 164 ] GRD_LINE_SHOW~1",
    "[ 165 ] GRD_LINE_COLOR~33023",
    "[ 166 ] GRD_LINE_STYLE~1",
    "[ 167 ] BOTTOM_LINE_SHOW~1",
    "[ 168 ] BOTTOM_LINE_COLOR~33023",
    "[ 169 ] RAT_11~10",
    "[ 170 ] RAT_12~10",
    "[ 171 ] SET_ZERO_PIXEL~5",
    "[ 172 ] ASPECT_RATIO~0",
    "[ 173 ] B_W_RATIO~0",
    "[ 174 ] RECENT_REPORT~",
    "[ 175 ] REPORT_ZOOM~80",
    "[ 176 ] VIDEO_HEIGHT~576",
    "[ 177 ] VIDEO_WIDTH~768",
    "[ 178 ] FITTING_HEIGHT~0",
    "[ 179 ] FITTING_WIDTH~0",
    "[ 180 ] VIDEO_LEFT~576",
    "[ 181 ] VIDEO_RIGHT~768",
    "[ 182 ] VIDEO_BOTTOM~0",
    "[ 183 ] VIDEO_TOP~0",
    "[ 184 ] GRAB_1~0",
    "[ 185 ] GRAB_1~0",
    "[ 186 ] GRAB_1~5",
    "[ 187 ] GRAB_1~0",
    "[ 188 ] ADJUST_BOT_ANG~0",
    "[ 188 ] ADJUST_CRN_ANG~0",
    "[ 190 ] ADJUST_CRN_HGT~0",
    "[ 191 ] ADJUST_GRD_BZL~5",
    "[ 192 ] ADJUST_TOT_HGT~0",
    "[ 193 ] LAST_RECORD~0",
    "[ 194 ] M2_MOVE_FORWARD~0",
    "[ 195 ] CONNECTOR_1~1",
    "[ 196 ] CONNECTOR_2~2",
    "[ 197 ] SAVE_DATA_TO_~",
    "[ 198 ] Weight_label~0",
    "[ 199 ] FIND_HEIGHT~0",
    "[ 200 ] M3_ENABLE_FOR_REV~0",
    "[ 201 ] M2_ENABLE_FOR_REV~0",
    "[ 202 ] M1_ENABLE_FOR_REV~0",
    "[ 203 ] MY_PARAMETERS~",
    "[ 204 ] KEY_LIBRARY~ORVIK",
    "[ 205 ] BOTTOM_LINE_STYLE~1",
    "[ 206 ] CROWN_LINE_SHOW~1",
    "[ 207 ] CROWN_LINE_COLOR~33023",
    "[ 208 ] CROWN_LINE_STYLE~1",
    "[ 209 ] MAX_FRONT_LIGHT_VALUE~80",
    "[ 210 ] SMALL_DIAMOND~0",
    "[ 211 ] Chk_oldCard~0"
};

struct DefaultLine {
    int Line;
    const char* Text;
};
// Each entry replaces a whole template line, so the key can change with the value: position 39
// goes from OLD_CARD to ALLOWED_DD. Line is used as an unchecked index and must stay below
// LineCount. CycleFileLine must stay out, or the path that TemplateLines appends would be lost.
const DefaultLine Defaults[] = {
    {6, "[ 6  ] ZOET_TIME~4"},
    {20, "[ 20 ] M4Steps~10000"},
    {21, "[ 21 ] M4Speed~1000"},
    {39, "[ 39 ] ALLOWED_DD~0"},
    {62, "[ 62 ] BOT_H_AVG~43.5"},
    {90, "[ 90 ] STAR~50.0"},
    {91, "[ 91 ] UPPER~50.0"},
    {114, "[ 114 ] TABLE_LOCK~0"},
    {115, "[ 115 ] FEED_STEP_MULTI~0.209"},
    {139, "[ 139 ] M1_MOTOR_STOP_DELAY~5000"},
    {144, "[ 144 ] MOVE_STYLE~1"},
    {198, "[ 198 ] Weight_Label~1"}
};

// The built-in bruting cycle: threshold, M1 ratio, M2 ratio, off-time multiplier, feed steps.
struct CycleRow {
    double Threshold, M1, M2, OffTime, FeedSteps;
};
// As the threshold falls from 1000 to 1, the M1 ratio rises from 0.3 to 2 and the M2 ratio drops
// from 1 to 0.02. The row count is repeated in the text "Total Cycles ~ 8" in
// WriteDefaultCycleRows, so both must change together.
const CycleRow DefaultCycle[8] = {
    {1000, 0.3, 1, 1, 16},  {15, 0.5, 0.9, 1, 16},   {10, 0.6, 0.9, 1, 16},
    {6, 0.8, 0.7, 1.3, 16}, {4, 1, 0.5, 1.5, 16},    {3, 1.2, 0.3, 2, 16},
    {2, 1.8, 0.1, 2.5, 16}, {1, 2, 0.02, 100000, 16},
};

// Gives the raw bytes, undecoded, so that UpgradeRegister can compare them and the backup can be
// copied exactly. When the file cannot be opened, bytes keeps what it held.
bool ReadBytes(const QString& path, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bytes = f.readAll();
    return true;
}

// A file whose write bits are all off is read-only for the operator, whoever runs the program.
bool ReadOnlyFile(const QString& path) {
    const QFileInfo fi(path);
    // A missing file does not count as read-only, so TryWrite can create it.
    if (!fi.exists()) return false;
    const auto w = QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                   QFileDevice::WriteOther;
    return (fi.permissions() & w) == 0;
}

// Makes one attempt without asking the operator; WriteWithRetry adds the question. A read-only
// file is refused before the write is tried.
bool TryWrite(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    if (ReadOnlyFile(path)) return false;
    return textfile::WriteBytesAtomic(path, bytes);
}

}  // namespace

QString RegisterPath(const Station& st) { return st.FilePath("\\System\\Regis.OVK"); }
QString BackupPath(const Station& st) { return st.FilePath("\\System\\RegBACK.OVK"); }

void SplitLine(const QString& line, QString& key, QString& value) {
    const int t = line.indexOf('~');
    if (t < 0) {
        key.clear();
        value = line;
        return;
    }
    // "[ 1  ] M2_SPEED~113" gives the key "[ 1  ] M2_SPEED~" and the value "113". Key plus value
    // is the line again, which SaveRegister relies on, and any further "~" stays in the value.
    key = line.left(t + 1);
    value = line.mid(t + 1);
}

QStringList TemplateLines(Station& st) {
    QStringList lines;
    lines.reserve(LineCount);
    for (const char* t : Template) lines << QString::fromLatin1(t);
    const QString cycle = DefaultCycleFilePath(st);
    if (!QFileInfo::exists(cycle)) WriteDefaultCycleRows(st);
    // The template line ends in "~", so the path becomes its value. It is added whether or not the
    // cycle file could be written.
    lines[CycleFileLine] += cycle;
    return lines;
}

QStringList DefaultLines(Station& st) {
    QStringList lines = TemplateLines(st);
    for (const auto& d : Defaults) lines[d.Line] = QString::fromLatin1(d.Text);
    return lines;
}

QByteArray LinesToBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += textfile::EncodeCp1252(l);
        bytes += "\r\n";
    }
    return bytes;
}

// Writes a file of the register whole. A failed write asks the operator to make the files
// writable: OK tries again, Cancel leaves the file as it was and says so.
bool WriteWithRetry(Station& st, const QString& path, const QByteArray& bytes, bool saving) {
    // The loop ends with a successful write or with an answer other than Ok. Any failure of
    // TryWrite leads to the same question, be it the folder, the read-only check or the write
    // itself; saving only picks the wording.
    for (;;) {
        if (TryWrite(path, bytes)) return true;
        const PromptAnswer a = st.Ask().Ask(saving ? ReadOnlySaveText : ReadOnlyText,
                                            InformationTitle, PromptIcon::Information,
                                            PromptButtons::OkCancel);
        if (a != PromptAnswer::Ok) {
            st.Ask().Message(
                QString("Settings not saved: %1 was left as it was.").arg(QDir::toNativeSeparators(path)),
                InformationTitle, PromptIcon::Warning);
            return false;
        }
    }
}

}  // namespace reg

using namespace reg;

QString DefaultCycleFilePath(const Station& st) { return st.FilePath("\\System\\OrvDefault.CYS"); }

bool WriteDefaultCycleRows(Station& st) {
    // Four head lines, seven lines for each of the eight rows and one end line make 4 + 8 * 7 + 1
    // = 61 lines.
    QStringList lines{"Start Bruting Cycles", "", "Total Cycles ~ 8", ""};
    int r = 1;
    for (const auto& row : DefaultCycle) {
        lines << QString("Cycle No ~%1").arg(r++);
        lines << "Pixels    ~" + num::GeneralText(row.Threshold);
        lines << "M1        ~" + num::GeneralText(row.M1);
        lines << "M2        ~" + num::GeneralText(row.M2);
        lines << "OffTime   ~" + num::GeneralText(row.OffTime);
        lines << "Feed_Step ~" + num::GeneralText(row.FeedSteps);
        lines << "";
    }
    lines << "End Cycle";
    return TryWrite(DefaultCycleFilePath(st), LinesToBytes(lines));
}

void UpgradeRegister(Station& st) {
    const QString path = RegisterPath(st);
    QByteArray old;
    const bool exists = QFileInfo::exists(path);
    // An existing file that cannot be read is left alone; treated as empty, it would be
    // overwritten with the template.
    if (exists && !ReadBytes(path, old)) return;
    QStringList lines;
    if (exists && !textfile::ReadLines(path, lines)) return;
    const QStringList tmpl = TemplateLines(st);
    // Empty lines at the end shift nothing and go; an empty line inside the register keeps its
    // place and takes the template line of that place, so no later setting moves.
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Going backwards keeps the positions still to be visited in place when removeAt takes a line
    // out. Filled lines beyond position 211 stay, so the count can remain above 212, which
    // LoadRegister then notices.
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].isEmpty()) continue;
        if (i < LineCount)
            lines[i] = tmpl[i];
        else
            lines.removeAt(i);
    }
    for (int i = lines.size(); i < LineCount; ++i) lines << tmpl[i];
    const QByteArray bytes = LinesToBytes(lines);
    // The comparison is by bytes, so a file with other line ends or trailing empty lines is
    // rewritten, while one already in this form costs no write and no prompt.
    if (exists && bytes == old) return;
    WriteWithRetry(st, path, bytes, false);
}

void LoadRegister(Station& st) {
    auto& c = st.core;
    QStringList lines;
    // The lists are cleared only after a successful read, so a failed one leaves the earlier
    // register in memory.
    if (!textfile::ReadLines(RegisterPath(st), lines)) return;
    c.RegisterKeys.clear();
    c.RegisterValues.clear();
    for (const QString& l : lines) {
        QString key, value;
        SplitLine(l, key, value);
        c.RegisterKeys << key;
        c.RegisterValues << value;
    }
    c.RegisterLineCount = lines.size();
    // At stage 2 the defaults have already been turned to, so whatever count the file has is
    // accepted; without this test LoadRegister and RestoreRegister could call each other without
    // end.
    if (c.RegisterLineCount != LineCount && c.RestoreStage < 2) {
        RestoreRegister(st);
        return;
    }
    ShowRegisterValues(st);
}

// RestoreStage is only raised here: 0 still allows the backup, 1 means the backup has had its
// turn, 2 means the defaults have been turned to. A wrong count met later at stage 1 therefore
// goes straight to the defaults.
void RestoreRegister(Station& st) {
    auto& c = st.core;
    const QString path = RegisterPath(st);
    const QString backup = BackupPath(st);
    bool fromBackup = false;
    if (c.RestoreStage == 0 && QFileInfo::exists(backup)) {
        // Set before the attempt, so a backup that is unreadable, has the wrong count or whose
        // write is cancelled is not tried a second time.
        c.RestoreStage = 1;
        QByteArray bytes;
        if (ReadBytes(backup, bytes)) {
            if (!WriteWithRetry(st, path, bytes, false)) return;
            QStringList lines;
            // The backup is judged only once it is in the register's place, by reading the
            // register back. With 211 lines it fails here and the defaults overwrite it.
            fromBackup = textfile::ReadLines(path, lines) && lines.size() == LineCount;
        }
    }
    if (!fromBackup) {
        ShowInformation(st, DefaultsText);
        c.RestoreStage = 2;
        if (!WriteWithRetry(st, path, LinesToBytes(DefaultLines(st)), false)) return;
    }
    QByteArray now;
    // The backup becomes a copy of the register now in force, so one that failed the count is
    // replaced by the defaults. A refused copy does not stop the load.
    if (ReadBytes(path, now)) WriteWithRetry(st, backup, now, false);
    LoadRegister(st);
}

bool SaveRegister(Station& st) {
    auto& c = st.core;
    CollectRegisterValues(st);
    const int n = c.RegisterLineCount;
    // Without a loaded register the loop below would build no lines, and the file would be
    // overwritten with nothing.
    if (n <= 0) {
        st.Ask().Message("Settings not saved: no settings register has been loaded.",
                         InformationTitle, PromptIcon::Warning);
        return false;
    }
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        // The keys are those of the last load. A line loaded without "~" has an empty key, so its
        // value alone is written.
        const QString key = i < c.RegisterKeys.size() ? c.RegisterKeys[i] : QString();
        lines << key + RegisterValue(st, i);
    }
    return WriteWithRetry(st, RegisterPath(st), LinesToBytes(lines), true);
}

bool TakeRegisterBackup(Station& st) {
    // Saving first makes the backup hold the current settings, not those last saved. If the copy
    // then fails or is cancelled, the result is false although the register itself has been saved.
    if (!SaveRegister(st)) return false;
    QByteArray bytes;
    if (!ReadBytes(RegisterPath(st), bytes)) return false;
    return WriteWithRetry(st, BackupPath(st), bytes, true);
}
