// The register's line format without any file: the template, splitting and counting lines.
#include <algorithm>

#include "core/register/register_file.h"
#include "base/text_files.h"

namespace reg {

namespace {
const char* const Template[LineCount] = {"[ 0  ] M1_SPEED~1080",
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
                                         "[ 211 ] Chk_oldCard~0"};

QString TemplateLabel(const QString& templateLine) {
    const int close = templateLine.indexOf("] ");
    // indexOf gives -1 when "] " is absent, so the test of close keeps left() from cutting a label
    // out of a line that has none.
    return templateLine.startsWith('[') && close > 0 ? templateLine.left(close + 2) : QString();
}
}  // namespace

// Builds a new list on each call, so a caller may change its copy freely. List index and line
// number are the same, and each entry is a whole line with label, key, "~" and default value;
// SplitLine takes it apart.
QStringList BaseTemplateLines() {
    QStringList lines;
    lines.reserve(LineCount);
    for (const char* t : Template) lines << QString::fromLatin1(t);
    return lines;
}

// Cuts at the first "~", so a value may itself hold further "~" characters. The "~" stays at the
// end of the key, which makes key + value the exact line again: "[ 18 ] POS_STEP~1" becomes "[ 18
// ] POS_STEP~" and "1". Both outputs are overwritten whatever they held. The line passed in must
// not be the same object as key, because key is assigned before the value is read from line.
void SplitLine(const QString& line, QString& key, QString& value) {
    const int t = line.indexOf('~');
    // An empty key is the mark of a line without "~". It cannot arise otherwise, since a line that
    // has one gives a key of at least "~" itself. GiveMissingKeys relies on this mark. A line with
    // an empty value, such as "[ 149 ] BRUTING_CYCLE_FILE~", still has its key.
    if (t < 0) {
        key.clear();
        value = line;
        return;
    }
    key = line.left(t + 1);
    value = line.mid(t + 1);
}

// The counterpart of BytesToLines: lines are written in list order, so their order must already be
// the register's. A line must hold no line break of its own, because it would be read back as two
// lines and push all the following ones to wrong numbers. An empty list gives no bytes.
QByteArray LinesToBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) {
        bytes += textfile::EncodeCp1252(l);
        // The last line gets its line end too. OlderRegister refuses a register without it, so
        // leaving it off here would make a whole file look like one that was cut short.
        bytes += "\r\n";
    }
    return bytes;
}

// The lines of register bytes, each without its line end; whether the last line had one.
QStringList BytesToLines(const QByteArray& bytes, bool* endsWithLineEnd) {
    // Windows-1252 has one byte for each character, so the whole content can be decoded first and
    // then split by character without cutting one apart.
    const QString text = textfile::DecodeCp1252(bytes);
    QStringList lines;
    // Start of the line being collected; it moves past each line end found, and what lies between
    // it and the end after the loop is an unfinished last line.
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (ch != '\r' && ch != '\n') continue;
        // Two line ends in a row add an empty line here. It has to be kept, because a line is
        // known by its place alone and dropping it would move the later ones up by one.
        lines << text.mid(from, i - from);
        // CR LF counts as one line end, while a lone CR or a lone LF also ends a line. Without
        // this step "a\r\nb" would give "a", "" and "b" instead of "a" and "b", and the numbers
        // after it would be wrong.
        if (ch == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        from = i + 1;
    }
    // Only text after the last line end is added, so a file that closes with a line end gets no
    // extra empty line. For "a\r\nb" from is 3 and n is 4: "b" is added as the last line.
    if (from < n) lines << text.mid(from);
    // from is left unchanged by the step above, so it still tells whether text followed the last
    // line end: false for "a\r\nb", true for "a\r\n". Empty input counts as ended. A caller that
    // does not need the answer may pass null.
    if (endsWithLineEnd) *endsWithLineEnd = n == 0 || from >= n;
    return lines;
}

// The lines without the empty ones at the end (they shift nothing).
int CountedLines(const QStringList& lines) {
    // Walks back from the end and stops at the first line with text, so empty lines in the middle
    // still count. The list itself is not shortened and may be longer than the result. A list of
    // empty lines only gives 0.
    int n = static_cast<int>(lines.size());
    while (n > 0 && lines[n - 1].isEmpty()) --n;
    return n;
}

// A register of fewer lines than the template that an older program wrote whole: it has the line
// count of an older register, ends with a line end and every line carries the label of its place.
// Any other short file was cut short, even when the cut fell at a line end.
bool OlderRegister(const QStringList& lines, int counted, bool endsWithLineEnd, const QStringList& tmpl) {
    // The line end matters even when the count fits: a file cut inside its last value could still
    // have the right count and labels, with "M1_SPEED_MAX~15" left of "M1_SPEED_MAX~1500". Both
    // cheap tests come before the labels are compared.
    if (std::ranges::find(OlderRegisterLineCounts, counted) == OlderRegisterLineCounts.end() ||
        !endsWithLineEnd)
        return false;
    for (int i = 0; i < counted; ++i) {
        // An empty line carries no label to compare, so it neither proves nor refutes the order;
        // the lines around it decide.
        if (lines[i].isEmpty()) continue;
        const QString label = TemplateLabel(tmpl[i]);
        // Only the start of the line is compared, so key names and values may differ from the
        // template. The label must match to the character, spaces included. Places whose template
        // line has no label, such as 31, accept any text.
        if (!label.isEmpty() && !lines[i].startsWith(label)) return false;
    }
    return true;
}

// Lines that lost their "~" take the key part (the label and key) of the template line of their
// place; the whole line stays their value. Returns the line numbers.
QList<int> GiveMissingKeys(QStringList& keys, const QStringList& tmpl) {
    // keys is indexed by line number and holds the key parts as SplitLine leaves them, with an
    // empty one for a line without "~". It is changed in place; the values are not passed in, so
    // they cannot be altered here. The result lists the changed places in rising order and is
    // empty when nothing was missing.
    QList<int> fixed;
    // Lines beyond the template have no key to take, and a shorter register ends the loop early.
    // tmpl needs a line for each place visited, which the list from BaseTemplateLines provides.
    // The explicit int brings the list's size and LineCount to one type for std::min.
    for (int i = 0; i < std::min<int>(keys.size(), LineCount); ++i) {
        if (!keys[i].isEmpty()) continue;
        // The value split off here is the template's default and is dropped on purpose: only the
        // key is borrowed, so a default does not replace what the register said.
        QString key, value;
        SplitLine(tmpl[i], key, value);
        // Place 31 therefore keeps its empty key and is not reported as fixed, which would
        // otherwise happen on each load of a sound register.
        if (key.isEmpty()) continue;  // the template's own line without "~"
        keys[i] = key;
        fixed << i;
    }
    return fixed;
}

}  // namespace reg
