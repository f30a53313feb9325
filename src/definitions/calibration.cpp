/*
 * Carries two calibration records of 100 slots each between their files and the values the program
 * runs on. A load fills a record from its file, or from built-in defaults during start-up, and an
 * apply function spreads the slots over the shared Station state. A save reads the file, puts the
 * live values over it, writes it and applies the result. The second record names the factor pair
 * that the first one uses, so the second is handled first. The gauge calibration works out a new
 * factor from a known diameter and stores it by the same save path.
 */
#include <QtEndian>

#include "core/core_services.h"
#include "definitions/definitions_services.h"

namespace {
// The live values are whole numbers in 16-bit slots.
QString SlotText(double v) {
    bool ok = true;
    // When the conversion reports that the value does not fit, the nearer end of the 16-bit range
    // is used: 40000 gives 32767 and -40000 gives -32768.
    int16_t i = num::ToInt16(v, &ok);
    if (!ok) i = v > 0 ? 32767 : -32768;
    return QString::number(i);
}

std::array<double, 100> Values(const EditorRecord& rec) {
    std::array<double, 100> v{};
    for (int i = 0; i < 100; ++i) v[i] = rec.Value(i);
    return v;
}

// The records a new program folder starts with (slot, value; the other slots are 0): the
// default calibration, which start-up uses when a record cannot be read.
struct DefaultSlot {
    int Slot;
    int16_t Value;
};
const DefaultSlot DefaultCalibration1[] = {{0, 100},  {3, 100},  {7, 128},  {10, 400}, {11, 288}, {12, 384},
                                           {15, 10},  {16, 384}, {26, 768}, {27, 576}, {28, 128}, {29, 128},
                                           {30, 128}, {47, 2},   {48, -1},  {49, 288}};
const DefaultSlot DefaultCalibration2[] = {{0, 100}, {28, 128}, {29, 128}, {50, 128}};

template <size_t N>
QByteArray DefaultRecord(const DefaultSlot (&table)[N]) {
    // A record is 100 slots of two bytes, low byte first. Slot 10 with 400 (hex 0190) puts hex 90
    // in byte 20 and 01 in byte 21.
    QByteArray b(200, '\0');
    for (const DefaultSlot& d : table) qToLittleEndian<qint16>(d.Value, b.data() + 2 * d.Slot);
    return b;
}

// Reads the record; one that cannot be read is named. During start-up the default record takes
// its place; later the values in force stay (false: nothing to apply).
bool LoadCalibration(Station& st, const QString& name, const QByteArray& defaults,
                     DefinitionProblems& problems, EditorRecord& rec) {
    QString why;
    const RecordLoad r = rec.Load(st, name, EditorRecord::Mode::ReadOnly, &why);
    if (r == RecordLoad::Loaded) return true;
    problems.Add(name, why);
    // The problem was added before this test, so a record replaced by its default is listed too.
    if (st.core.StartupDoneFlag) return false;
    rec.SetStored(defaults);
    return true;
}

// Reads the file before writing it, so that slots which putLive does not touch keep their stored
// contents. The live values change only in the final apply, so a failed read or write returns
// false and leaves them as they were.
bool SaveLive(Station& st, const QString& name, const RecordSpec& spec,
              void (*putLive)(Station&, EditorRecord&), void (*apply)(Station&, const EditorRecord&)) {
    EditorRecord rec(spec);
    QString why;
    const RecordLoad r = rec.Load(st, name, EditorRecord::Mode::Interactive, &why);
    if (r != RecordLoad::Loaded && r != RecordLoad::Created) {
        st.Ask().Message(QStringLiteral("The calibration file ") + name +
                             QStringLiteral(" could not be read (") + why +
                             QStringLiteral("); the current values were not saved."),
                         spec.Caption, PromptIcon::Warning);
        return false;
    }
    // Both put functions return at once unless this flag is set. The earlier value is put back
    // rather than false, because CalibrateGaugeDiameter sets the flag itself around this call.
    const bool was = st.definitions.LiveCalibrationSave;
    st.definitions.LiveCalibrationSave = true;
    putLive(st, rec);
    st.definitions.LiveCalibrationSave = was;
    if (!rec.Write(st, &why)) {
        st.Ask().Message(
            QStringLiteral("The calibration file ") + name + QStringLiteral(" could not be written: ") + why,
            spec.Caption, PromptIcon::Warning);
        return false;
    }
    // Applying the written record gives the live values the same rounding and limits that the next
    // load would give them.
    apply(st, rec);
    return true;
}
}  // namespace

// The flag is read at each call, so once it changes, loads and saves go to the other file;
// ReloadCalibrations brings the live values into step.
QString Calibration1FileName(const Station& st) {
    return st.definitions.UseImageSetCalibration ? QStringLiteral("Pln_") : QStringLiteral("PLN");
}
QString Calibration2FileName(const Station& st) {
    return st.definitions.UseImageSetCalibration ? QStringLiteral("Pln2_") : QStringLiteral("PLN2");
}

// Combines a whole slot and a hundredths slot: 123 and 76 give 123.76. Sets 2, 3 and 4 take slots
// 33/34, 35/36 and 37/38, other numbers take 0/1. A result that is not positive becomes 1, since
// GaugeOldDiameter divides by the factor.
double CalibrationFactor(const std::array<double, 100>& slotValues, int calibrationSet) {
    int w = 0;
    switch (calibrationSet) {
    case 2: w = 33; break;
    case 3: w = 35; break;
    case 4: w = 37; break;
    default: w = 0; break;
    }
    const double f = slotValues[w] + slotValues[w + 1] / 100.0;
    return f > 0 ? f : 1;
}

// Slots not named here, such as 3, 4, 24 and 25, stay as the file had them, although
// ApplyCalibrationRecord reads those into live values too.
void PutLiveCalibration1(Station& st, EditorRecord& rec) {
    if (!st.definitions.LiveCalibrationSave) return;
    const auto& d = st.definitions;
    const auto& p = st.stonemodel.Plans;
    auto put = [&](int slot, double v) { rec.EditText(slot, SlotText(v)); };
    put(0, d.FactorWhole);
    // The gauge leaves a fraction in the hundredths, so 76.24 is stored as 76. A value that rounds
    // to 100 still works, because 123 and 100 read back as 124.00.
    put(1, num::Nearest(d.FactorHundredths));
    put(2, d.Calibration1[2]);
    put(9, d.Calibration1[9]);
    put(10, st.core.XLinePosition);
    put(11, d.TopViewCentre.y());
    put(12, d.TopViewCentre.x());
    put(16, d.SideViewCentre.x());
    put(49, d.SideViewCentre.y());
    if (st.core.MachineModel > 0) {
        put(22, d.Calibration1[22]);
        put(23, d.Calibration1[23]);
        put(40, p.PlanAuxValue[0]);
    }
    put(26, d.VideoWidth);
    put(27, d.VideoHeight);
    for (int slot : {28, 29, 30}) put(slot, d.Calibration1[slot]);
    put(35, d.LensTable[0]);
    put(36, d.LensTable[1]);
    put(37, d.LensTable[2]);
    put(38, d.LensTable[3]);
    put(48, d.LensTable[4]);
}

// Slot 30, which selects the calibration set, is not written here, so the choice in the file
// survives a live save.
void PutLiveCalibration2(Station& st, EditorRecord& rec) {
    if (!st.definitions.LiveCalibrationSave) return;
    const auto& d = st.definitions;
    const auto& p = st.stonemodel.Plans;
    auto put = [&](int slot, double v) {
        if (slot < rec.Spec().Boxes) {
            rec.EditText(slot, SlotText(v));
        } else {
            // Slots without a box go straight into the record.
            bool ok = true;
            int16_t i = num::ToInt16(v, &ok);
            if (!ok) i = v > 0 ? 32767 : -32768;
            rec.SetStoredSlot(slot, i);
        }
    };
    put(28, d.Calibration2[28]);
    put(29, d.Calibration2[29]);
    put(50, d.Calibration2[50]);
    put(51, p.Diameter[1]);
    put(52, p.Obj_Pos_x[1]);
    put(53, p.Obj_Pos_y[1]);
    put(54, p.Obj_Pos_x_Top[1]);
    put(55, p.Obj_Pos_z[1]);
    put(56, p.Obj_Rot_x[1]);
    put(57, p.Obj_Rot_z[1]);
}

// Needs the right CalibrationSet in force, because it picks the slots that PixelsPerMm comes from;
// ApplyTopCalibrationRecord sets it.
void ApplyCalibrationRecord(Station& st, const EditorRecord& rec) {
    auto& d = st.definitions;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const auto v = Values(rec);
    for (int i = 0; i < 100; ++i) d.Calibration1[i] = static_cast<int16_t>(v[i]);
    d.FactorWhole = v[0];
    d.FactorHundredths = v[1];
    d.StepsPer45Degrees = static_cast<int32_t>(v[3]);
    d.CalibrationStepDelay = static_cast<int32_t>(v[4]);
    st.core.StepDelay[0] = d.CalibrationStepDelay;
    st.core.XLinePosition = static_cast<float>(v[10]);
    d.TopViewCentre = QPointF(v[12], v[11]);
    d.SideViewCentre = QPointF(v[16], v[49]);
    if (st.core.MachineModel > 0) p.PlanAuxValue[sm.PlanSlot] = v[40];
    d.LensTable = {static_cast<int16_t>(v[35]), static_cast<int16_t>(v[36]), static_cast<int16_t>(v[37]),
                   static_cast<int16_t>(v[38]), static_cast<int16_t>(v[48])};
    d.VideoLeft = static_cast<int>(v[24]);
    d.VideoTop = static_cast<int>(v[25]);
    d.PixelsPerMm = CalibrationFactor(v, d.CalibrationSet);
    if (Setting(st, GeneralSlot::SecondCamera) == 0) {
        // No second camera: the top view follows the side view.
        d.TopViewCentre.setX(d.SideViewCentre.x());
        p.Obj_Pos_x_Top[sm.PlanSlot] = p.Obj_Pos_x[sm.PlanSlot];
        p.Obj_Pos_z[sm.PlanSlot] = p.Obj_Pos_y[sm.PlanSlot];
        // ApplyTopCalibrationRecord copies PixelsPerMm as well, but when it runs first that is
        // still the old factor; this line brings the second view up to date.
        d.SecondViewPixelsPerMm = d.PixelsPerMm;
    }
    // The picture size comes from the view, not from slots 26 and 27. Without a valid view size
    // the present VideoWidth and VideoHeight stay.
    const QSize pic = st.View().ViewSize();
    if (pic.isValid() && !pic.isEmpty()) {
        d.VideoWidth = pic.width();
        d.VideoHeight = pic.height();
    }
}

void ApplyTopCalibrationRecord(Station& st, const EditorRecord& rec) {
    auto& d = st.definitions;
    auto& p = st.stonemodel.Plans;
    const auto v = Values(rec);
    for (int i = 0; i < 100; ++i) d.Calibration2[i] = static_cast<int16_t>(v[i]);
    p.Diameter[1] = v[51];
    p.Obj_Pos_x[1] = v[52];
    p.Obj_Pos_y[1] = v[53];
    p.Obj_Pos_x_Top[1] = v[54];
    p.Obj_Pos_z[1] = v[55];
    p.Obj_Rot_x[1] = v[56];
    p.Obj_Rot_z[1] = v[57];
    // This choice serves both records: here it picks from this record's slots, and in
    // ApplyCalibrationRecord from those of the first.
    d.CalibrationSet = static_cast<int16_t>(v[30]);
    d.SecondViewPixelsPerMm = CalibrationFactor(v, d.CalibrationSet);
    if (Setting(st, GeneralSlot::SecondCamera) == 0) d.SecondViewPixelsPerMm = d.PixelsPerMm;
}

QByteArray DefaultCalibration1Record() { return DefaultRecord(DefaultCalibration1); }
QByteArray DefaultCalibration2Record() { return DefaultRecord(DefaultCalibration2); }

void LoadCalibration1(Station& st, DefinitionProblems& problems) {
    EditorRecord rec(recspec::Calibration1());
    if (LoadCalibration(st, Calibration1FileName(st), DefaultCalibration1Record(), problems, rec))
        ApplyCalibrationRecord(st, rec);
}

void LoadCalibration2(Station& st, DefinitionProblems& problems) {
    EditorRecord rec(recspec::Calibration2());
    if (LoadCalibration(st, Calibration2FileName(st), DefaultCalibration2Record(), problems, rec))
        ApplyTopCalibrationRecord(st, rec);
}

bool SaveLiveCalibration1(Station& st) {
    const bool ok = SaveLive(st, Calibration1FileName(st), recspec::Calibration1(), PutLiveCalibration1,
                             ApplyCalibrationRecord);
    // Runs after a failed save as well.
    ApplyPlanShape(st);
    return ok;
}

bool SaveLiveCalibration2(Station& st) {
    const bool ok = SaveLive(st, Calibration2FileName(st), recspec::Calibration2(), PutLiveCalibration2,
                             ApplyTopCalibrationRecord);
    ApplyPlanShape(st);
    return ok;
}

// The second record goes first so that the first is applied with the CalibrationSet just read; the
// reverse order would take PixelsPerMm from the old choice. The results are dropped, but SaveLive
// has already told the user of a failure.
void SaveLiveCalibration(Station& st) {
    SaveLiveCalibration2(st);
    SaveLiveCalibration1(st);
}

// Keeps the same order as SaveLiveCalibration. Problems of both records are gathered and told
// once, after the values and the plan shape are in place.
void ReloadCalibrations(Station& st) {
    DefinitionProblems problems;
    LoadCalibration2(st, problems);
    LoadCalibration1(st, problems);
    ApplyPlanShape(st);
    problems.Tell(st);
}

// The current plan's diameter is in pixels: 500 at 125 pixels per mm gives 4.
double GaugeOldDiameter(const Station& st) {
    const auto& sm = st.stonemodel;
    return sm.Plans.Diameter[sm.PlanSlot] / st.definitions.PixelsPerMm;
}

// Takes the gauge's true diameter as typed and finds the factor that makes the measured one agree
// with it. Each return goes through finish, so the plan shape is redone and PlanInputsChanged is
// told after a refusal or a No as well; Calibrated in the result says whether the factor was
// stored.
GaugeOutcome CalibrateGaugeDiameter(Station& st, const QString& newText) {
    GaugeOutcome out;
    auto& d = st.definitions;
    QString text = newText.trimmed();
    const bool isNumber = !text.isEmpty() && IsNumberText(text);
    if (isNumber) {
        const double v = BoxNumber(text);
        // 0 and values from 99 up become 4, which the question then offers. A negative number
        // passes here and is refused below.
        if (v == 0 || v >= 99) text = QStringLiteral("4");
    }
    out.NewText = text;
    const double newDiameter = isNumber ? BoxNumber(text) : 0;
    auto finish = [&]() {
        ApplyPlanShape(st);
        Tell(st.events.PlanInputsChanged);
        return out;
    };
    if (!isNumber || newDiameter <= 0) {
        st.Ask().Message(QStringLiteral("The new diameter \"") + newText +
                             QStringLiteral("\" is not a positive number; the calibration is unchanged."),
                         QStringLiteral("Cal"), PromptIcon::Warning);
        return finish();
    }
    // Sets 2 to 4 take their factor from other slots, so a new value in slots 0 and 1 would not
    // change PixelsPerMm.
    if (d.CalibrationSet >= 2 && d.CalibrationSet <= 4) {
        st.Ask().Message(QStringLiteral("Calibration set %1 is in force (Calibration-2 \"X-Fac\"); the gauge "
                                        "calibrates only the first pair. The calibration is unchanged.")
                             .arg(d.CalibrationSet),
                         QStringLiteral("Cal"), PromptIcon::Warning);
        return finish();
    }
    const PromptAnswer a = st.Ask().Ask(
        QStringLiteral("Stop !!! Do you want to calibrate your new diameter as ") + text +
            QStringLiteral(" instead of ") + num::GeneralText(GaugeOldDiameter(st)) + QStringLiteral("???"),
        QStringLiteral("Critical"), PromptIcon::Critical, PromptButtons::YesNo);
    if (a == PromptAnswer::Yes) {
        const auto& sm = st.stonemodel;
        const double factor = sm.Plans.Diameter[sm.PlanSlot] / newDiameter;
        // Splits the factor into a whole part and hundredths that are not negative. 500 / 4.04 is
        // 123.7624: rounding gives 124 and -23.76 hundredths, which the correction turns into 123
        // and 76.24.
        double whole = num::Nearest(factor);
        double hundredths = (factor - whole) * 100;
        if (hundredths < 0) {
            hundredths += 100;
            whole -= 1;
        }
        out.Factor = factor;
        out.Whole = whole;
        out.Hundredths = hundredths;
        const double oldWhole = d.FactorWhole, oldHundredths = d.FactorHundredths;
        d.FactorWhole = whole;
        d.FactorHundredths = hundredths;
        const bool was = d.LiveCalibrationSave;
        d.LiveCalibrationSave = true;
        out.Calibrated = SaveLive(st, Calibration1FileName(st), recspec::Calibration1(), PutLiveCalibration1,
                                  ApplyCalibrationRecord);
        d.LiveCalibrationSave = was;
        // A failed SaveLive stops before applying, so the trial factor is still in the live fields
        // and must be taken back. On success ApplyCalibrationRecord has replaced it with the
        // rounded one, while out keeps the unrounded values.
        if (!out.Calibrated) {
            d.FactorWhole = oldWhole;
            d.FactorHundredths = oldHundredths;
        }
    }
    return finish();
}
