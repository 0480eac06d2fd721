// The generator's parts; each writes its files below the output folder.
#pragma once

#include <QString>

void MakeWalls(const QString& dir);
void MakeDecorations(const QString& dir);
void MakeItems(const QString& dir);
void MakeEffects(const QString& dir);
void MakeSkins(const QString& dir);
void MakeHud(const QString& dir);
void MakeSounds(const QString& dir);
// The desktop icons vorlen_64.png, vorlen_128.png and vorlen_256.png, straight into dir.
void MakeIcons(const QString& dir);
