#include "options/page.h"

#include "options/config.h"
#include "shell/state.h"

void CreateOptionsPage(QWidget*) {}
void LoadOptions() { ReadConfigFile(); }
void DrawTeamPreview() {}
void SetControlsHelpText() {}
void SpeedButton2Click() { SaveOptions(); }
void SpeedButton5Click() { LoadOptions(); }
void SpeedButton3Click() {}
void SpeedButton4Click() {}
void TrackBar1Change() {}
void TrackBar2Change() {}
void Edit2Change() {}
void CheckBox1Click() {}
