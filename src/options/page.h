// The Options page (TabSheet2) of the main window: its controls and their handlers.
#pragma once

class QWidget;

// Builds every control of the page inside tabSheet2, each with its objectName set to the
// control's name (GroupBox1, Edit2, TrackBar1, ...). Called once by the window.
void CreateOptionsPage(QWidget* tabSheet2);

void LoadOptions();  // ReadConfigFile, then pushes Options to the page
void DrawTeamPreview();
void SetControlsHelpText();  // Label12's text and font, the last step of the start-up options

void SpeedButton2Click();  // "Save options!"
void SpeedButton5Click();  // "Load options!"
void SpeedButton3Click();  // "<"
void SpeedButton4Click();  // ">"
void TrackBar1Change();
void TrackBar2Change();
void Edit2Change();
void CheckBox1Click();
