#pragma once
// 3D mapping and shape fitting.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct FittingWorkspace;

// A line of the toolbar window's fit results list: the stored fit it stands for (1-based index
// into the workspace's results), whether the operator selected it, and what it shows.
struct FitResultLine {
    int Index = 0;
    bool Selected = false;
    QString Text;
};

// The main window's progress bar as the fitter sets it; the value never passes the maximum.
struct FitProgressBar {
    bool Visible = false;
    int32_t Min = 0, Max = 100, Value = 0;
};

struct Mapping3dState {
    bool ImageSetLoaded = false;
    std::vector<QImage> StoredFrames;
    std::array<double, 401> FitterDrawTable{};

    // ---- Fitting ----
    // True while no fit runs; the fit button starts a sweep only then.
    bool FitIdleFlag = true;
    // A fit (jog, sweep, initial position or full fit) is running; no second one starts.
    bool FitRunning = false;
    // The searches move the shape by shifts only, testing no rotation.
    bool StraightFitFlag = false;
    FitProgressBar FitProgress;

    // The fitting workspace (the never-shown fitting window's model), made by its first use.
    std::shared_ptr<FittingWorkspace> Fitting;
    // The toolbar window's fit results list, best yield first; its window shows it.
    std::vector<FitResultLine> FitResultList;
    // The problem of the user's settings store the operator was told (told once).
    QString UserStoreProblemTold;
};
