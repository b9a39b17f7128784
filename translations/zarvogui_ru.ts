<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ChannelLayout</name>
    <message>
        <source>mono</source>
        <translation>моно</translation>
    </message>
    <message>
        <source>stereo</source>
        <translation>стерео</translation>
    </message>
    <message>
        <source>3.0(back)</source>
        <translation>3.0, тыловой</translation>
    </message>
    <message>
        <source>quad</source>
        <translation>квадро</translation>
    </message>
    <message>
        <source>quad(side)</source>
        <translation>квадро, боковые</translation>
    </message>
    <message>
        <source>5.0(side)</source>
        <translation>5.0, боковые</translation>
    </message>
    <message>
        <source>5.1(side)</source>
        <translation>5.1, боковые</translation>
    </message>
    <message>
        <source>6.0(front)</source>
        <translation>6.0, фронтальные</translation>
    </message>
    <message>
        <source>hexagonal</source>
        <translation>шестиугольник</translation>
    </message>
    <message>
        <source>6.1(back)</source>
        <translation>6.1, тыловые</translation>
    </message>
    <message>
        <source>6.1(front)</source>
        <translation>6.1, фронтальные</translation>
    </message>
    <message>
        <source>7.0(front)</source>
        <translation>7.0, фронтальные</translation>
    </message>
    <message>
        <source>7.1(wide)</source>
        <translation>7.1, широкие</translation>
    </message>
    <message>
        <source>7.1(wide-side)</source>
        <translation>7.1, широкие и боковые</translation>
    </message>
    <message>
        <source>octagonal</source>
        <translation>восьмиугольник</translation>
    </message>
    <message>
        <source>hexadecagonal</source>
        <translation>шестнадцатиугольник</translation>
    </message>
    <message>
        <source>downmix</source>
        <translation>стереосведение</translation>
    </message>
</context>
<context>
    <name>ChannelRate</name>
    <message>
        <source>Bit rate by channels: the channels cannot be read, encoded at the list&apos;s %1 kbit/s</source>
        <translation>Битрейт по числу каналов: число каналов не прочитано, закодировано с битрейтом из списка, %1 кбит/с</translation>
    </message>
    <message>
        <source>Bit rate by channels: %1 kbit/s for 1 channel</source>
        <translation>Битрейт по числу каналов: %1 кбит/с для 1 канала</translation>
    </message>
    <message>
        <source>Bit rate by channels: %1 kbit/s for %2 channels</source>
        <translation>Битрейт по числу каналов: %1 кбит/с для %2 каналов</translation>
    </message>
</context>
<context>
    <name>EncoderSettings</name>
    <message>
        <source>Игнорировать</source>
        <translation>Игнорировать</translation>
    </message>
    <message>
        <source>Музыка Light</source>
        <translation>Музыка Light</translation>
    </message>
    <message>
        <source>Музыка Std</source>
        <translation>Музыка Std</translation>
    </message>
    <message>
        <source>Фильм Light</source>
        <translation>Фильм Light</translation>
    </message>
    <message>
        <source>Фильм Std</source>
        <translation>Фильм Std</translation>
    </message>
    <message>
        <source>Речь</source>
        <translation>Речь</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Объединенное стерео</source>
        <translation>Объединенное стерео</translation>
    </message>
    <message>
        <source>Стерео</source>
        <translation>Стерео</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Отключить</translation>
    </message>
    <message>
        <source>Включить</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>Не выбрано</source>
        <translation>Не выбрано</translation>
    </message>
    <message>
        <source>Более точно</source>
        <translation>Более точно</translation>
    </message>
    <message>
        <source>Быстро</source>
        <translation>Быстро</translation>
    </message>
    <message>
        <source>Не кодир. DS EX</source>
        <translation>Не кодир. DS EX</translation>
    </message>
    <message>
        <source>Кодиров. DS EX</source>
        <translation>Кодиров. DS EX</translation>
    </message>
    <message>
        <source>Независимо</source>
        <translation>Независимо</translation>
    </message>
    <message>
        <source>Не кодир. HeadPhone</source>
        <translation>Не кодир. HeadPhone</translation>
    </message>
    <message>
        <source>Кодиров. HeadPhone</source>
        <translation>Кодиров. HeadPhone</translation>
    </message>
    <message>
        <source>Стандарт</source>
        <translation>Стандарт</translation>
    </message>
</context>
<context>
    <name>FileInfoHint</name>
    <message>
        <source>HINT_WORDING</source>
        <comment>Translate as &quot;full&quot;</comment>
        <translation>full</translation>
    </message>
    <message>
        <source>Format: %1, %2</source>
        <translation>Формат: %1, %2</translation>
    </message>
    <message>
        <source>Channels: unknown</source>
        <translation>Каналы: неизвестно</translation>
    </message>
    <message>
        <source>Channels: %1</source>
        <translation>Каналы: %1</translation>
    </message>
    <message>
        <source>Bit rate: %1 kbps</source>
        <translation>Битрейт: %1 кбит/с</translation>
    </message>
    <message>
        <source>Sampling rate: %1 Hz</source>
        <translation>Частота дискретизации: %1 Гц</translation>
    </message>
    <message>
        <source>Sample size: %1 bits</source>
        <translation>Разрядность: %1 бит</translation>
    </message>
    <message>
        <source>Duration: %1</source>
        <translation>Длительность: %1</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>«%1»</translation>
    </message>
    <message>
        <source>channels: %1</source>
        <translation>каналы: %1</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Гц</translation>
    </message>
    <message>
        <source>Audio tracks: %1 (● is encoded)</source>
        <translation>Звуковых дорожек: %1 (● — кодируемая)</translation>
    </message>
</context>
<context>
    <name>HintProblem</name>
    <message>
        <source>the file is not there (moved, renamed or deleted?)</source>
        <translation>файла нет на месте (перемещён, переименован или удалён?)</translation>
    </message>
    <message>
        <source>permission to read the file is denied</source>
        <translation>нет прав на чтение файла</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>файл не читается</translation>
    </message>
    <message>
        <source>this is a folder, not a file</source>
        <translation>это папка, а не файл</translation>
    </message>
    <message>
        <source>this is not a regular file but a pipe or a device</source>
        <translation>это не обычный файл, а канал или устройство</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <source>this is no WAV file: its RIFF/WAVE header is missing or damaged</source>
        <translation>это не WAV-файл: заголовка RIFF/WAVE нет или он повреждён</translation>
    </message>
    <message>
        <source>the WAV file has no format chunk before its audio</source>
        <translation>в WAV-файле нет блока формата перед звуком</translation>
    </message>
    <message>
        <source>the WAV file has no data chunk, so no audio</source>
        <translation>в WAV-файле нет блока данных, то есть нет звука</translation>
    </message>
    <message>
        <source>the samples are not in a PCM format the encoder reads (8 to 32-bit integer, 32 or 64-bit float)</source>
        <translation>отсчёты не в том формате PCM, который читает кодер (целые от 8 до 32 бит, с плавающей точкой 32 или 64 бита)</translation>
    </message>
    <message>
        <source>the file declares no channels</source>
        <translation>в файле не указано ни одного канала</translation>
    </message>
    <message>
        <source>the WAV file&apos;s block alignment does not fit its channels and sample size</source>
        <translation>выравнивание блока в WAV-файле не соответствует числу каналов и разрядности</translation>
    </message>
    <message>
        <source>the encoder&apos;s WAV reader refuses the file</source>
        <translation>кодер не принимает этот WAV-файл</translation>
    </message>
    <message>
        <source>the file declares no sample rate</source>
        <translation>в файле не указана частота дискретизации</translation>
    </message>
    <message>
        <source>the sample rate of %1 Hz lies outside the %2 to %3 kHz of audio</source>
        <translation>частота дискретизации %1 Гц лежит вне звуковых %2–%3 кГц</translation>
    </message>
    <message>
        <source>FFmpeg&apos;s libavformat and libavcodec are not installed; without them only WAV files are read</source>
        <translation>библиотеки FFmpeg libavformat и libavcodec не установлены; без них читаются только WAV-файлы</translation>
    </message>
    <message>
        <source>the file&apos;s format is not one FFmpeg knows</source>
        <translation>формат файла неизвестен FFmpeg</translation>
    </message>
    <message>
        <source>the file&apos;s streams cannot be read (a damaged file?)</source>
        <translation>потоки файла не читаются (файл повреждён?)</translation>
    </message>
    <message>
        <source>the file holds no audio stream</source>
        <translation>в файле нет аудиопотока</translation>
    </message>
    <message>
        <source>FFmpeg has no decoder for its audio (%1)</source>
        <translation>в FFmpeg нет декодера для его звука (%1)</translation>
    </message>
    <message>
        <source>Cannot be encoded: %1</source>
        <translation>Кодирование невозможно: %1</translation>
    </message>
</context>
<context>
    <name>LoudnessLine</name>
    <message>
        <source>%1 LKFS, dialogue level %2</source>
        <translation>%1 LKFS, уровень диалога %2</translation>
    </message>
    <message>
        <source>silent, dialogue level %1</source>
        <translation>тишина, уровень диалога %1</translation>
    </message>
    <message>
        <source>%1; second channel %2</source>
        <translation>%1; второй канал: %2</translation>
    </message>
</context>
<context>
    <name>OutputPath</name>
    <message>
        <source>Cannot create the folder %1: %2</source>
        <translation>Не удалось создать папку %1: %2</translation>
    </message>
</context>
<context>
    <name>SkippedNames</name>
    <message>
        <source>not audio</source>
        <translation>не аудио</translation>
    </message>
    <message>
        <source>already AC-3</source>
        <translation>уже AC-3</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>не обычный файл</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>не найдено</translation>
    </message>
    <message>
        <source>not on this computer</source>
        <translation>не на этом компьютере</translation>
    </message>
    <message>
        <source>1 file skipped: %1</source>
        <translation>Пропущен 1 файл: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n files skipped: %1</source>
        <translation>
            <numerusform>Пропущен %n файл: %1</numerusform>
            <numerusform>Пропущено %n файла: %1</numerusform>
            <numerusform>Пропущено %n файлов: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TAudioTrackMenu</name>
    <message>
        <source>audio track %1</source>
        <translation>звуковая дорожка %1</translation>
    </message>
    <message>
        <source>Звуковая дорожка</source>
        <translation>Звуковая дорожка</translation>
    </message>
    <message>
        <source>Reading the file...</source>
        <translation>Файл читается...</translation>
    </message>
    <message>
        <source>Которую из звуковых дорожек файла кодировать.</source>
        <translation>Которую из звуковых дорожек файла кодировать.</translation>
    </message>
    <message>
        <source>A WAV file holds one audio track</source>
        <translation>Файл WAV содержит одну звуковую дорожку</translation>
    </message>
    <message>
        <source>No audio track of the file can be read</source>
        <translation>Ни одну звуковую дорожку файла прочитать нельзя</translation>
    </message>
    <message>
        <source>The file&apos;s main audio track: the one encoded unless another is chosen.</source>
        <translation>Основная звуковая дорожка файла: кодируется, если не выбрана другая.</translation>
    </message>
    <message>
        <source>Encode this track (-track %1) in place of the file&apos;s main one.</source>
        <translation>Кодировать эту дорожку (-track %1) вместо основной.</translation>
    </message>
    <message>
        <source>Audio track %1 is encoded (chosen in the entry&apos;s menu)</source>
        <translation>Кодируется звуковая дорожка %1 (выбрана в меню записи)</translation>
    </message>
</context>
<context>
    <name>TBatchReport</name>
    <message>
        <source>exit code %1</source>
        <translation>код выхода %1</translation>
    </message>
    <message>
        <source>killed by signal %1 (SIG%2)</source>
        <translation>прерван сигналом %1 (SIG%2)</translation>
    </message>
    <message>
        <source>killed by signal %1</source>
        <translation>прерван сигналом %1</translation>
    </message>
    <message>
        <source>could not be started</source>
        <translation>не удалось запустить</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>остановлен</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>и ещё %1</translation>
    </message>
    <message>
        <source>and %1 more files</source>
        <translation>и ещё файлов: %1</translation>
    </message>
    <message>
        <source>Encoding stopped: %1 done, %2 stopped, %3 failed.</source>
        <translation>Кодирование остановлено: готово %1, остановлено %2, с ошибкой %3.</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Не начат</translation>
    </message>
    <message>
        <source>[%1 earlier lines left out]</source>
        <translation>[пропущено более ранних строк: %1]</translation>
    </message>
    <message>
        <source>Encoding finished successfully !</source>
        <translation>Кодирование успешно завершено !</translation>
    </message>
    <message>
        <source>Encoding finished with warnings</source>
        <translation>Кодирование завершено с предупреждениями</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 файл</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n файл</numerusform>
            <numerusform>%n файла</numerusform>
            <numerusform>%n файлов</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 written to several folders</source>
        <translation>Записано %1 в несколько папок</translation>
    </message>
    <message>
        <source>%1 written to %2</source>
        <translation>Записано %1 в %2</translation>
    </message>
    <message>
        <source>%1 was already there: written as %2</source>
        <translation>%1 уже существовал: записан как %2</translation>
    </message>
    <message>
        <source>and %1 more under numbered names</source>
        <translation>и ещё %1 под номерными именами</translation>
    </message>
    <message numerus="yes">
        <source>Encoding finished with errors: %1 of %n files failed</source>
        <translation>
            <numerusform>Кодирование завершено с ошибками: не удалось закодировать %1 из %n файла</numerusform>
            <numerusform>Кодирование завершено с ошибками: не удалось закодировать %1 из %n файлов</numerusform>
            <numerusform>Кодирование завершено с ошибками: не удалось закодировать %1 из %n файлов</numerusform>
        </translation>
    </message>
    <message>
        <source>, %1 done with warnings.</source>
        <translation>, с предупреждениями: %1.</translation>
    </message>
    <message>
        <source>No file was written.</source>
        <translation>Ни один файл не записан.</translation>
    </message>
    <message>
        <source>Of a file with several audio streams, the one the file marks as its main one (else its first) was encoded; the entry&apos;s menu “Audio track” chooses another.</source>
        <translation>Из файла с несколькими звуковыми потоками закодирован тот, что файл отмечает как основной (а иначе первый); другой выбирают в меню записи «Звуковая дорожка».</translation>
    </message>
    <message>
        <source>Films with the AC-3 track: %1</source>
        <translation>Фильмы с дорожкой AC-3: %1</translation>
    </message>
    <message>
        <source>%1 written to %2 and its sub-folders</source>
        <translation>Записано %1 в %2 и её подпапки</translation>
    </message>
</context>
<context>
    <name>TChannelRateOption</name>
    <message>
        <source>По числу каналов</source>
        <translation>По числу каналов</translation>
    </message>
    <message>
        <source>Битрейт каждого файла по числу его каналов: моно 96, стерео 192, 3–4 канала 320, 5 и более 448 кбит/с. Только для режима CBR; файл с нечитаемым числом каналов кодируется с битрейтом из списка</source>
        <translation>Битрейт каждого файла по числу его каналов: моно 96, стерео 192, 3–4 канала 320, 5 и более 448 кбит/с. Только для режима CBR; файл с нечитаемым числом каналов кодируется с битрейтом из списка</translation>
    </message>
    <message>
        <source>Битрейт выбирается по числу каналов каждого файла; правый щелчок по списку возвращает общий битрейт</source>
        <translation>Битрейт выбирается по числу каналов каждого файла; правый щелчок по списку возвращает общий битрейт</translation>
    </message>
</context>
<context>
    <name>TDefaultsMenu</name>
    <message>
        <source>Восстановить значения по умолчанию</source>
        <translation>Восстановить значения по умолчанию</translation>
    </message>
</context>
<context>
    <name>TDosCommand</name>
    <message>
        <source> doesn&apos;t exist.</source>
        <translation> не существует.</translation>
    </message>
</context>
<context>
    <name>TFileState</name>
    <message>
        <source>Waiting</source>
        <translation>Ожидает</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Кодируется</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Готово</translation>
    </message>
    <message>
        <source>Done with warnings</source>
        <translation>Готово с предупреждениями</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Остановлено</translation>
    </message>
</context>
<context>
    <name>TInputListMenu</name>
    <message>
        <source>Добавить папку…</source>
        <translation>Добавить папку…</translation>
    </message>
    <message>
        <source>Добавляет все звуковые и видеофайлы папки и её подпапок; их выходные файлы повторяют дерево папки в выходной папке</source>
        <translation>Добавляет все звуковые и видеофайлы папки и её подпапок; их выходные файлы повторяют дерево папки в выходной папке</translation>
    </message>
</context>
<context>
    <name>TLoudnessOption</name>
    <message>
        <source>Измерять громкость каждого файла</source>
        <translation>Измерять громкость каждого файла</translation>
    </message>
    <message>
        <source>Уровень диалога берётся из измеренной громкости каждого файла; правый щелчок по списку выключает измерение</source>
        <translation>Уровень диалога берётся из измеренной громкости каждого файла; правый щелчок по списку выключает измерение</translation>
    </message>
</context>
<context>
    <name>TLoudnessProbe</name>
    <message>
        <source>Loudness: cannot be measured</source>
        <translation>Громкость: не удаётся измерить</translation>
    </message>
    <message>
        <source>Loudness: silent, dialogue level %1</source>
        <translation>Громкость: тишина, уровень диалога %1</translation>
    </message>
    <message>
        <source>Loudness: %1 LKFS, dialogue level %2</source>
        <translation>Громкость: %1 LKFS, уровень диалога %2</translation>
    </message>
    <message>
        <source>Loudness: measuring...</source>
        <translation>Громкость: измеряется…</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;Добавить</source>
        <translation>&amp;Добавить</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Удалить</translation>
    </message>
    <message>
        <source>&amp;Очистить</source>
        <translation>&amp;Очистить</translation>
    </message>
    <message>
        <source>&amp;Кодировать</source>
        <translation>&amp;Кодировать</translation>
    </message>
    <message>
        <source>Каталог вывода</source>
        <translation>Каталог вывода</translation>
    </message>
    <message>
        <source>Основные</source>
        <translation>Основные</translation>
    </message>
    <message>
        <source>Режим CBR :</source>
        <translation>Режим CBR :</translation>
    </message>
    <message>
        <source>Режим VBR :</source>
        <translation>Режим VBR :</translation>
    </message>
    <message>
        <source>Профиль DRC :</source>
        <translation>Профиль DRC :</translation>
    </message>
    <message>
        <source>Нормализация диалога :</source>
        <translation>Нормализация диалога :</translation>
    </message>
    <message>
        <source>Режим стерео :</source>
        <translation>Режим стерео :</translation>
    </message>
    <message>
        <source>Режим Dolby Surround :</source>
        <translation>Режим Dolby Surround :</translation>
    </message>
    <message>
        <source>Уровни</source>
        <translation>Уровни</translation>
    </message>
    <message>
        <source>Центральный канал :</source>
        <translation>Центральный канал :</translation>
    </message>
    <message>
        <source>Общий левый / Общий правый :</source>
        <translation>Общий левый / Общий правый :</translation>
    </message>
    <message>
        <source>Только левый / Только правый :</source>
        <translation>Только левый / Только правый :</translation>
    </message>
    <message>
        <source>Surround канал :</source>
        <translation>Surround канал :</translation>
    </message>
    <message>
        <source>Общий левый / Общий правый Surround :</source>
        <translation>Общий левый / Общий правый Surround :</translation>
    </message>
    <message>
        <source>Только левый / Только правый Surround :</source>
        <translation>Только левый / Только правый Surround :</translation>
    </message>
    <message>
        <source>Фильтры и перекрытия</source>
        <translation>Фильтры и перекрытия</translation>
    </message>
    <message>
        <source>Пропускная способность фильтра низких частот.</source>
        <translation>Пропускная способность фильтра низких частот.</translation>
    </message>
    <message>
        <source>Фильтр низких частот LFE.</source>
        <translation>Фильтр низких частот LFE.</translation>
    </message>
    <message>
        <source>Фильтр высоких частот.</source>
        <translation>Фильтр высоких частот.</translation>
    </message>
    <message>
        <source>Читать до конца файла.</source>
        <translation>Читать до конца файла.</translation>
    </message>
    <message>
        <source>Использовать канал LFE.</source>
        <translation>Использовать канал LFE.</translation>
    </message>
    <message>
        <source>Потоки # :</source>
        <translation>Потоки # :</translation>
    </message>
    <message>
        <source>Размещение битов :</source>
        <translation>Размещение битов :</translation>
    </message>
    <message>
        <source>Режим кодирования звука :</source>
        <translation>Режим кодирования звука :</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>Дополнительно</translation>
    </message>
    <message>
        <source>Расширен. информ. потока 1</source>
        <translation>Расширен. информ. потока 1</translation>
    </message>
    <message>
        <source>Расширен. информ. потока 2</source>
        <translation>Расширен. информ. потока 2</translation>
    </message>
    <message>
        <source>Режим Dolby Surround EX :</source>
        <translation>Режим Dolby Surround EX :</translation>
    </message>
    <message>
        <source>Пропуск. способн :</source>
        <translation>Пропуск. способн :</translation>
    </message>
    <message>
        <source>Режим Dolby Headphone :</source>
        <translation>Режим Dolby Headphone :</translation>
    </message>
    <message>
        <source>Блок коммутации :</source>
        <translation>Блок коммутации :</translation>
    </message>
    <message>
        <source>Стерео ReMatrixing :</source>
        <translation>Стерео ReMatrixing :</translation>
    </message>
    <message>
        <source>Тип преобразования A/D :</source>
        <translation>Тип преобразования A/D :</translation>
    </message>
    <message>
        <source>Cannot start the process...<byte value="xd"/>
Zarvo.exe must be in the same folder of this GUI.</source>
        <translation>Не удаётся запустить процесс...<byte value="xd"/>
Zarvo.exe должен лежать в одной папке с этой программой.</translation>
    </message>
    <message>
        <source>Audio and video files</source>
        <translation>Аудио- и видеофайлы</translation>
    </message>
    <message>
        <source>Wav Files (*.wav)</source>
        <translation>Файлы WAV (*.wav)</translation>
    </message>
    <message>
        <source>Stop encoding?

The file being encoded is abandoned and its unfinished output removed; the files after it are not encoded.</source>
        <translation>Остановить кодирование?

Кодируемый файл будет брошен, а его незаконченный выходной файл удалён; файлы после него не будут закодированы.</translation>
    </message>
    <message>
        <source>%1 of %2 files done.</source>
        <translation>Готово файлов: %1 из %2.</translation>
    </message>
    <message>
        <source>Reading the file...</source>
        <translation>Файл читается...</translation>
    </message>
    <message>
        <source>Reading %1...</source>
        <translation>Чтение %1...</translation>
    </message>
</context>
<context>
    <name>TOptionTips</name>
    <message>
        <source>Encodes every listed file to AC-3, one after another, with the options below.
While a batch runs, this button (or Esc) stops it after asking.</source>
        <translation>Кодирует все файлы списка в AC-3, один за другим, с параметрами ниже.
Пока идёт кодирование, эта кнопка (или Esc) останавливает его после вопроса.</translation>
    </message>
    <message>
        <source>Chooses the output folder in a folder browser.</source>
        <translation>Выбор каталога вывода в окне обзора папок.</translation>
    </message>
    <message>
        <source>Constant bit rate: every frame has the same size, set by the bit rate on the right. The default. (Switch -b)</source>
        <translation>Постоянный битрейт: все кадры одного размера, заданного битрейтом справа. По умолчанию. (Ключ -b)</translation>
    </message>
    <message>
        <source>The bit rate for constant bit rate, 32 to 640 kbit/s; default 384. Higher rates sound better and make larger files: 192 suits stereo, 384 to 448 suit 5.1. (Switch -b)</source>
        <translation>Битрейт для постоянного битрейта, от 32 до 640 кбит/с; по умолчанию 384. Чем выше, тем лучше звук и больше файл: для стерео подходит 192, для 5.1 — от 384 до 448. (Ключ -b)</translation>
    </message>
    <message>
        <source>Variable bit rate at constant quality: each frame takes the smallest size, up to 640 kbit/s, that reaches the quality on the right. (Switch -q)</source>
        <translation>Переменный битрейт при постоянном качестве: каждый кадр получает наименьший размер, до 640 кбит/с, при котором достигается качество, заданное справа. (Ключ -q)</translation>
    </message>
    <message>
        <source>The quality for variable bit rate, 1 to 1023; default 220. Higher values sound better and make larger files. Counts only when variable bit rate is chosen. (Switch -q)</source>
        <translation>Качество для переменного битрейта, от 1 до 1023; по умолчанию 220. Чем больше, тем лучше звук и больше файл. Действует, только когда выбран переменный битрейт. (Ключ -q)</translation>
    </message>
    <message>
        <source>Dynamic range compression written into the stream: a player that applies it makes loud passages softer and quiet ones louder, against the dialogue level.
Music Light and Music Std: gentle and standard for music; Film Light and Film Std: the same for films; Speech: strongest; None (default): no compression. (Switch -dynrng 0 to 5)</source>
        <translation>Сжатие динамического диапазона, записываемое в поток: проигрыватель, который его применяет, делает громкие места тише, а тихие громче относительно уровня диалога.
Музыка Light и Музыка Std — мягкое и стандартное для музыки; Фильм Light и Фильм Std — то же для фильмов; Речь — самое сильное; Нет (по умолчанию) — без сжатия. (Ключ -dynrng от 0 до 5)</translation>
    </message>
    <message>
        <source>The average dialogue level of the audio, N meaning -N dB below full scale: players turn the volume so that dialogue plays equally loud from one programme to the next.
01 to 31; default 31 (no change). 00 is reserved and written as 01. (Switch -dnorm, left out at 31)</source>
        <translation>Средний уровень диалога в записи, N означает -N дБ от полной шкалы: проигрыватели подстраивают громкость так, чтобы диалог звучал одинаково громко от программы к программе.
От 01 до 31; по умолчанию 31 (без изменений). 00 зарезервировано и записывается как 01. (Ключ -dnorm, при 31 не передаётся)</translation>
    </message>
    <message>
        <source>The stereo downmix a player should prefer for a surround stream: not indicated (default), Lt/Rt (Dolby Surround compatible) or Lo/Ro (plain stereo). Written only with extended bitstream information 1. (Switch -dmixmod 0 to 2)</source>
        <translation>Какое стереосведение предпочесть проигрывателю для многоканального потока: не указано (Игнорировать, по умолчанию), Lt/Rt (совместимое с Dolby Surround, Объединенное стерео) или Lo/Ro (обычное стерео). Записывается только с расширенной информацией потока 1. (Ключ -dmixmod от 0 до 2)</translation>
    </message>
    <message>
        <source>Tells a player whether a stereo (2/0) stream carries Dolby Surround: not indicated (default), off or on. (Switch -dsur 0 to 2)</source>
        <translation>Сообщает проигрывателю, несёт ли стереопоток (2/0) Dolby Surround: не указано (Игнорировать, по умолчанию), нет (Отключить) или да (Включить). (Ключ -dsur от 0 до 2)</translation>
    </message>
    <message>
        <source>How loud the centre channel goes into a stereo downmix: -3 dB (default), -4.5 dB or -6 dB. Used by streams with a centre channel. (Switch -cmix 0 to 2)</source>
        <translation>С какой громкостью центральный канал входит в стереосведение: -3 дБ (по умолчанию), -4,5 дБ или -6 дБ. Используется потоками с центральным каналом. (Ключ -cmix от 0 до 2)</translation>
    </message>
    <message>
        <source>Centre level in a Dolby Surround compatible (Lt/Rt) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -ltrtcmix 0 to 7)</source>
        <translation>Уровень центрального канала в сведении, совместимом с Dolby Surround (Lt/Rt), от +3 дБ до -inf (тишина); по умолчанию -3 дБ. Записывается только с расширенной информацией потока 1. (Ключ -ltrtcmix от 0 до 7)</translation>
    </message>
    <message>
        <source>Centre level in a plain stereo (Lo/Ro) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -lorocmix 0 to 7)</source>
        <translation>Уровень центрального канала в обычном стереосведении (Lo/Ro), от +3 дБ до -inf (тишина); по умолчанию -3 дБ. Записывается только с расширенной информацией потока 1. (Ключ -lorocmix от 0 до 7)</translation>
    </message>
    <message>
        <source>How loud the surround channels go into a stereo downmix: -3 dB (default), -6 dB, or &quot;0.0 dB&quot;, which leaves them out. Used by streams with surround channels. (Switch -smix 0 to 2)</source>
        <translation>С какой громкостью каналы окружения входят в стереосведение: -3 дБ (по умолчанию), -6 дБ или «0.0 dB», что исключает их из сведения. Используется потоками с каналами окружения. (Ключ -smix от 0 до 2)</translation>
    </message>
    <message>
        <source>Surround level in a Dolby Surround compatible (Lt/Rt) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -ltrtsmix 0 to 7)</source>
        <translation>Уровень каналов окружения в сведении, совместимом с Dolby Surround (Lt/Rt), от -1,5 дБ до -inf (тишина); по умолчанию -3 дБ. +3, +1,5 и 0 дБ для каналов окружения недопустимы и записываются как -1,5 дБ. Записывается только с расширенной информацией потока 1. (Ключ -ltrtsmix от 0 до 7)</translation>
    </message>
    <message>
        <source>Surround level in a plain stereo (Lo/Ro) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -lorosmix 0 to 7)</source>
        <translation>Уровень каналов окружения в обычном стереосведении (Lo/Ro), от -1,5 дБ до -inf (тишина); по умолчанию -3 дБ. +3, +1,5 и 0 дБ для каналов окружения недопустимы и записываются как -1,5 дБ. Записывается только с расширенной информацией потока 1. (Ключ -lorosmix от 0 до 7)</translation>
    </message>
    <message>
        <source>Low-pass filters the main channels at the coded bandwidth before encoding, so nothing above it is cut off abruptly. Off by default. (Switch -bwfilter 1)</source>
        <translation>Перед кодированием пропускает основные каналы через фильтр низких частот на границе полосы, чтобы ничто выше неё не обрезалось резко. По умолчанию выключено. (Ключ -bwfilter 1)</translation>
    </message>
    <message>
        <source>Low-pass filters the LFE (subwoofer) channel at 120 Hz. Off by default. (Switch -lfefilter 1)</source>
        <translation>Пропускает канал LFE (сабвуфер) через фильтр низких частот 120 Гц. По умолчанию выключено. (Ключ -lfefilter 1)</translation>
    </message>
    <message>
        <source>High-pass filters every channel at 3 Hz, removing any DC offset. Off by default. (Switch -dcfilter 1)</source>
        <translation>Пропускает все каналы через фильтр высоких частот 3 Гц, убирая постоянную составляющую. По умолчанию выключено. (Ключ -dcfilter 1)</translation>
    </message>
    <message>
        <source>Reads the audio to the end of the file when the WAV header gives a wrong data size, as in files over 4 GB or still being recorded. On by default. (Switch -readtoeof 1)</source>
        <translation>Читает звук до конца файла, когда заголовок WAV указывает неверный размер данных, как у файлов больше 4 ГБ или ещё записываемых. По умолчанию включено. (Ключ -readtoeof 1)</translation>
    </message>
    <message>
        <source>Encodes an LFE (subwoofer) channel. With a chosen coding mode the output gets one; without, the WAV file must say it has one or have the 6 or 8 channels of 5.1 or 7.1. Off by default. (Switch -lfe 1)</source>
        <translation>Кодирует канал LFE (сабвуфер). С выбранным режимом кодирования он появляется в выходном файле; без него файл WAV должен сообщать о таком канале или иметь 6 или 8 каналов (5.1 или 7.1). По умолчанию выключено. (Ключ -lfe 1)</translation>
    </message>
    <message>
        <source>How the encoder shares out the bits: More exact (default) searches fully; Fast is quicker: it sends fewer exponent sets and may land up to three small steps (under 1 dB) below the best. (Fast: switch -fba 1)</source>
        <translation>Как кодировщик распределяет биты: Более точно (по умолчанию) — полный поиск; Быстро — работает быстрее, передаёт меньше наборов экспонент, и результат может оказаться до трёх малых шагов (меньше 1 дБ) ниже лучшего. (Быстро: ключ -fba 1)</translation>
    </message>
    <message>
        <source>Writes extended bitstream information 1: the preferred stereo downmix and the Lt/Rt and Lo/Ro mix levels. Off by default. (Switch -xbsi1 1)</source>
        <translation>Записывает расширенную информацию потока 1: предпочтительное стереосведение и уровни сведения Lt/Rt и Lo/Ro. По умолчанию выключено. (Ключ -xbsi1 1)</translation>
    </message>
    <message>
        <source>Writes extended bitstream information 2: the Dolby Surround EX and Dolby Headphone modes and the A/D converter type. Off by default. (Switch -xbsi2 1)</source>
        <translation>Записывает расширенную информацию потока 2: режимы Dolby Surround EX и Dolby Headphone и тип АЦП. По умолчанию выключено. (Ключ -xbsi2 1)</translation>
    </message>
    <message>
        <source>Tells a player whether a 2/2 or 3/2 stream is Dolby Surround EX encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dsurexmod 0 to 2)</source>
        <translation>Сообщает проигрывателю, закодирован ли поток 2/2 или 3/2 в Dolby Surround EX: не указано (Игнорировать, по умолчанию), не закодирован или закодирован. Записывается только с расширенной информацией потока 2. (Ключ -dsurexmod от 0 до 2)</translation>
    </message>
    <message>
        <source>The highest frequency coded, as a code: -1 (default) lets the encoder choose from the bit rate and narrow it in passages whose treble is too quiet to be heard, or widen it a little for a few clearly heard high partials; 0 to 60 set it to (73 + 3 x code) x sampling rate / 512 Hz, at 48 kHz from 6.8 kHz (0) to 23.7 kHz (60); -2 lets each frame&apos;s bandwidth follow the bits the sound leaves (no coupling). (Switch -w, left out at -1)</source>
        <translation>Наивысшая кодируемая частота в виде кода: -1 (по умолчанию) — кодировщик выбирает её по битрейту и сужает полосу там, где верхние частоты слишком тихи, чтобы их услышать, или немного расширяет её ради нескольких отчётливо слышимых высоких обертонов; от 0 до 60 — (73 + 3 x код) x частота дискретизации / 512 Гц, при 48 кГц от 6,8 кГц (0) до 23,7 кГц (60); -2 — полоса каждого кадра следует за битами, которые оставляет звук (без объединения каналов). (Ключ -w, при -1 не передаётся)</translation>
    </message>
    <message>
        <source>Block switching: 512-p (default) always uses the long 512-point transform; 256-p lets blocks with a sharp attack use two short 256-point transforms, against pre-echo. (256-p: switch -s 1)</source>
        <translation>Переключение блоков: 512-p (по умолчанию) — всегда длинное 512-точечное преобразование; 256-p — блоки с резкой атакой используют два коротких 256-точечных преобразования, против предэха. (256-p: ключ -s 1)</translation>
    </message>
    <message>
        <source>Tells a player whether a stereo (2/0) stream is Dolby Headphone encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dheadphon 0 to 2)</source>
        <translation>Сообщает проигрывателю, закодирован ли стереопоток (2/0) в Dolby Headphone: не указано (Игнорировать, по умолчанию), не закодирован или закодирован. Записывается только с расширенной информацией потока 2. (Ключ -dheadphon от 0 до 2)</translation>
    </message>
    <message>
        <source>The kind of A/D converter the audio was recorded with: Standard (default) or HDCD. Written only with extended bitstream information 2. (Switch -adconvtyp 0 to 1)</source>
        <translation>Тип АЦП, которым записан звук: Стандарт (по умолчанию) или HDCD. Записывается только с расширенной информацией потока 2. (Ключ -adconvtyp от 0 до 1)</translation>
    </message>
    <message>
        <source>The WAV files to encode, one after another. Add them with the Add button, drop files or folders here, or name them on the command line. Select a file to see its channels, bit rate, sampling rate and duration here.</source>
        <translation>Файлы WAV для кодирования, один за другим. Добавьте их кнопкой «Добавить», перетащите сюда файлы или папки или назовите их в командной строке. Выберите файл, чтобы увидеть здесь его каналы, битрейт, частоту дискретизации и длительность.</translation>
    </message>
    <message>
        <source>Stereo rematrixing: Mid/Side (default) codes similar left and right channels as their sum and difference where that saves bits; Separate always codes them apart. (Switch -m 0 to 1)</source>
        <translation>Стерео-ReMatrixing: Mid/Side (по умолчанию) кодирует похожие левый и правый каналы как сумму и разность, где это экономит биты; Независимо — всегда раздельно. (Ключ -m от 0 до 1)</translation>
    </message>
    <message>
        <source>Empties the list, and the output folder when the program filled it in; a folder you typed or chose stays. During encoding it asks first, then stops the batch.</source>
        <translation>Очищает список, а также каталог вывода, если его заполнила программа; папка, которую вы ввели или выбрали, остаётся. Во время кодирования сначала спрашивает, затем останавливает пакет.</translation>
    </message>
    <message>
        <source>The folder the .ac3 files are written to, each named after its WAV file. An existing file is not overwritten: the new one gets the file&apos;s position in the list added to its name.
Until you type or choose a folder, it shows the folder of the first listed file.</source>
        <translation>Папка, в которую записываются файлы .ac3, каждый с именем своего файла WAV. Существующий файл не перезаписывается: к имени нового добавляется номер файла в списке.
Пока вы не ввели или не выбрали папку, здесь показана папка первого файла списка.</translation>
    </message>
    <message>
        <source>How many threads the encoder uses, 0 to 256; 0 (default) means one per processor core. The output is the same byte for byte. Typing takes digits and the point only. (Switch -threads, left out at 0)</source>
        <translation>Сколько потоков использует кодировщик, от 0 до 256; 0 (по умолчанию) — по одному на ядро процессора. Результат совпадает байт в байт. При вводе принимает только цифры и точку. (Ключ -threads, при 0 не передаётся)</translation>
    </message>
    <message>
        <source>The output&apos;s channels, front/rear: 1+1 two independent channels, 1/0 mono, 2/0 stereo, 3/0, 2/1, 3/1, 2/2, 3/2 (L left, R right, C centre, S surround, SL and SR left and right surround).
Without a choice (the default) they are taken from the WAV file; other channel counts are downmixed with the levels of the Levels page. (Switch -acmod 0 to 7)</source>
        <translation>Каналы выходного файла, фронт/тыл: 1+1 — два независимых канала, 1/0 — моно, 2/0 — стерео, 3/0, 2/1, 3/1, 2/2, 3/2 (L левый, R правый, C центр, S окружение, SL и SR левый и правый каналы окружения).
Без выбора (по умолчанию) — как в файле WAV; другое число каналов сводится с уровнями страницы «Уровни». (Ключ -acmod от 0 до 7)</translation>
    </message>
    <message>
        <source>Adds WAV and other audio and video files to the list through a file dialog. Files and folders can also be dropped on the window; a folder adds such files in it and in its sub-folders. The status bar counts what a drop passed over.</source>
        <translation>Добавляет в список файлы WAV и другие аудио- и видеофайлы через окно выбора файлов. Файлы и папки можно также перетащить на окно; папка добавляет такие файлы из неё и её подпапок. Строка состояния сообщает, сколько имён перетаскивание пропустило.</translation>
    </message>
    <message>
        <source>Removes the selected file from the list; the Delete key in the list does the same.</source>
        <translation>Убирает выбранный файл из списка; то же делает клавиша Delete в списке.</translation>
    </message>
</context>
<context>
    <name>TOutputChoice</name>
    <message>
        <source>Вывод</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <source>Файл AC-3</source>
        <translation>Файл AC-3</translation>
    </message>
    <message>
        <source>Фильм с дорожкой AC-3 (MKV)</source>
        <translation>Фильм с дорожкой AC-3 (MKV)</translation>
    </message>
    <message>
        <source>Фильм, дорожка заменена (MKV)</source>
        <translation>Фильм, дорожка заменена (MKV)</translation>
    </message>
    <message>
        <source>Каждый файл даёт файл AC-3 с тем же именем в каталоге вывода.</source>
        <translation>Каждый файл даёт файл AC-3 с тем же именем в каталоге вывода.</translation>
    </message>
    <message>
        <source>Фильм копируется в каталог вывода как ИМЯ.mkv со всеми своими потоками, а дорожка AC-3 встаёт сразу после звуковой дорожки, из которой сделана. Файл без видео даёт файл AC-3.</source>
        <translation>Фильм копируется в каталог вывода как ИМЯ.mkv со всеми своими потоками, а дорожка AC-3 встаёт сразу после звуковой дорожки, из которой сделана. Файл без видео даёт файл AC-3.</translation>
    </message>
    <message>
        <source>Как «Фильм с дорожкой AC-3», но звуковая дорожка, из которой сделан AC-3, не копируется: её место занимает AC-3. Файл без видео даёт файл AC-3.</source>
        <translation>Как «Фильм с дорожкой AC-3», но звуковая дорожка, из которой сделан AC-3, не копируется: её место занимает AC-3. Файл без видео даёт файл AC-3.</translation>
    </message>
    <message>
        <source>MKV, дорожка заменена</source>
        <translation>MKV, дорожка заменена</translation>
    </message>
    <message>
        <source>Что пишет каждый файл списка: файл AC-3 или фильм с дорожкой AC-3.</source>
        <translation>Что пишет каждый файл списка: файл AC-3 или фильм с дорожкой AC-3.</translation>
    </message>
</context>
<context>
    <name>TOutputFolderField</name>
    <message>
        <source>The output folder %1 does not exist.

Create it?</source>
        <translation>Каталог вывода %1 не существует.

Создать его?</translation>
    </message>
    <message>
        <source>Cannot create the output folder %1:
%2</source>
        <translation>Не удаётся создать каталог вывода %1:
%2</translation>
    </message>
</context>
<context>
    <name>TStopControl</name>
    <message>
        <source>О&amp;становить</source>
        <translation>О&amp;становить</translation>
    </message>
</context>
<context>
    <name>TTarget</name>
    <message>
        <source>%1 takes at most %2 kbit/s: encoded at %2 kbit/s, not %3.</source>
        <translation>%1 допускает не более %2 кбит/с: закодировано с %2 кбит/с вместо %3.</translation>
    </message>
    <message>
        <source>%1 takes a constant bit rate: encoded at %2 kbit/s, not at variable bit rate (-q %3).</source>
        <translation>%1 требует постоянного битрейта: закодировано с %2 кбит/с вместо переменного (-q %3).</translation>
    </message>
    <message>
        <source>%1: %2 Hz → %3 Hz</source>
        <translation>%1: %2 Гц → %3 Гц</translation>
    </message>
</context>
<context>
    <name>TTargetChoice</name>
    <message>
        <source>Назначение</source>
        <translation>Назначение</translation>
    </message>
    <message>
        <source>Как задано</source>
        <translation>Как задано</translation>
    </message>
    <message>
        <source>Командная строка такая, как её задают параметры; частота дискретизации следует за файлом.</source>
        <translation>Командная строка такая, как её задают параметры; частота дискретизации следует за файлом.</translation>
    </message>
    <message>
        <source>Для %1: AC-3 с частотой 48 000 Гц (файлы с другой частотой пересчитываются) и постоянным битрейтом не выше %2 кбит/с; больший битрейт снижается до %2 с пометкой в итоговом сообщении.</source>
        <translation>Для %1: AC-3 с частотой 48 000 Гц (файлы с другой частотой пересчитываются) и постоянным битрейтом не выше %2 кбит/с; больший битрейт снижается до %2 с пометкой в итоговом сообщении.</translation>
    </message>
</context>
<context>
    <name>TUserDialogs</name>
    <message>
        <source>Open Folder</source>
        <translation>Открыть папку</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>No file manager could be started to show %1.</source>
        <translation>Не удалось запустить файловый менеджер, чтобы показать %1.</translation>
    </message>
</context>
</TS>
