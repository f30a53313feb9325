#pragma once
// The general settings ("CLRS") that code reads or writes by slot, each named once, with the
// caption the settings window shows for it.

enum class GeneralSlot : int {
    FirstPlanColour = 0,         // "no-1": colour of the first plan and of the plan mesh
    FirstPassColour = 1,         // "2,3,4": colour of the 2D overlay's first pass and two-click line
    XLineColour = 2,             // "X-lin": colour of the X-line
    PositionLineColour = 8,      // "V-lin": colour of the plan position line (0 hides it)
    WeightForeColour = 5,        // "Forg": text colour of the weight box
    WeightBackColour = 6,        // back colour of the weight box
    SelectColour = 7,            // "Selec": back colour of the task panel's chosen time label
    SerialStep = 11,             // "Serno": added to the serial number after a save
    SecondCamera = 14,           // "Dcam": 0 makes the top view follow the side camera
    LeftCornerColour = 13,       // "Left-Corner": back colour of the task panel's other time label
    XLineLock = 15,              // "Xlock": 1 keeps the X-line from being edited
    Freeze = 16,                 // "Freez": 1 traces the silhouette before the first view
    Center = 17,                 // "Center": dia-centering mode
    LevelLines = 18,             // "Lines": level lines of the 2D overlay; also a colour
    CrossColour = 19,            // "Cross": colour of the overlay's centre cross
    CentreLock = 20,             // "Centr" (locks): 1 ignores "3" while editing the position
    YLine = 21,                  // "Y-Line": colour of the brut line; style of the facet lines
    MarqStyle = 22,              // "Marq": style of the length profiles; adjust-line colour
    LanAccess = 23,              // "Lan-Ac": shape tables and data files in "\co\"
    Allow = 24,                  // "Allow": the shape table windows write their record
    AutoSerial = 26,             // "Auto-In": automatic serial number
    XLineStyle = 27,             // "X-lIne": line style of the X-line
    Motor = 28,                  // "Motor": motor direction, applied inverted
    MinimumDiameter = 29,        // "DIa-M": held x 10, the smallest measured width in pixels
    InGrab = 30,                 // "In-Grb": not applied
    Bruter = 31,                 // "Bruter": not applied
    Fancy = 33,                  // "Fancy": fancy bruting
    Oracle = 34,                 // "Oracle": 1 starts "ORACLE.BAT" after a save
    Report1 = 35,                // "Rep-1": report of the first print buttons and Ctrl+1
    IdentityCheck = 36,          // "Solan": kapan and lot must be filled
    Report2 = 37,                // "Rep-2": report of the second print buttons and Ctrl+2
    FacetViewFactor = 38,        // " 8/16": view factor of the facet runs
    TableBlocker = 39,           // "Tbl/Con": facet and table blocking machine
    DataFileInLanFolder = 42,    // " \CO": the data file under the network folder
    SaveWithoutAsking = 44,      // "D' Ask": 1 skips the "Save ?" question
    NoSaveWithoutAsking = 45,    // "D'Save": with the question skipped, 1 leaves the stone unsaved
    BothViewPictures = 47,       // "dbl-pht": report pictures of both camera views
    SizePercent = 51,            // "Size%"
    PavilionAdjust = 54,         // "Pav": polish adjustments, hundredths
    CrownAdjust = 55,            // "Crn"
    CrownHeightAdjust = 56,      // "C-Hgt"
    GirdleAdjust = 57,           // "Grd"
    TotalHeightAdjust = 58,      // "T-Hgt"
    PolishSixth = 59,            // the sixth polish box: always 0 in effect
    GirdleRound = 61,            // "Round": girdle allowances of the shapes, hundredths
    GirdleMarquise = 62,         // "Marquis"
    GirdlePear = 63,             // "Pear"
    GirdleOval = 64,             // "Oval"
    GirdleHeart = 65,            // "Heart"
    GirdlePrincess = 66,         // "Princess"
    GirdleBaguette = 67,         // "Bugguet"
    TurnBetweenViews = 68,       // "ROT-7": 0 turns the stone between all views of the facet run
    ReportDateToday = 69,        // "Date": reports show today's date instead of the stone's
    Combo = 70,                  // "Combo": combination machine
    GirdleEmerald = 72,          // "Emrald"
    GirdleTriangle = 73,         // "Triangle"
    RealPhotos = 74,             // "Real": the image-set capture takes real photos too
    GirdleRadiant = 75,          // "Radiant"
    Ghat = 77,                   // "Ghat": 0 builds the plan meshes
    StraightFits = 78,           // "Old 3D": the fitter's straight fits only
    KoriC = 79,                  // "Kori-C": factor (value - 100) of the round shape generator
    DiameterOffset = 80,         // "Diametr": pixels added to a fitted plan's diameter
    GradeMeasuredHeight = 81,    // "Cls-Tht": grade the measured total height
    GirdleTrilliant = 82,        // "Trilliant"
    InnerProfileLine = 83,       // " Laser": per cent of the inner profile line
    GirdleSquareRadiant = 84,    // "SqrRad"
    SixteenFacets = 85,          // "16-Fac": report 6 shows the 16-facet report
    RingImageCount = 86,         // the ring capture (Ctrl+E) takes twice this many frames a turn
    GradeMaximumTable = 87,      // "Cls-Tbl": grade the largest table
    GradeMeasuredPavilion = 88,  // "Cls-Pav": grade the measured pavilion height
    KgJ = 89,                    // "KG-J"
    AutoReport = 91,             // "Aut_rep": report run after an 8-facet measurement
};

// The slot's place in GeneralSettings and in the settings record.
constexpr int SlotIndex(GeneralSlot slot) { return static_cast<int>(slot); }
