<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ChannelLayout</name>
    <message>
        <source>mono</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>stereo</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>3.0(back)</source>
        <translation>3.0(back)</translation>
    </message>
    <message>
        <source>quad</source>
        <translation>quad</translation>
    </message>
    <message>
        <source>quad(side)</source>
        <translation>quad(side)</translation>
    </message>
    <message>
        <source>5.0(side)</source>
        <translation>5.0(side)</translation>
    </message>
    <message>
        <source>5.1(side)</source>
        <translation>5.1(side)</translation>
    </message>
    <message>
        <source>6.0(front)</source>
        <translation>6.0(front)</translation>
    </message>
    <message>
        <source>hexagonal</source>
        <translation>hexagonal</translation>
    </message>
    <message>
        <source>6.1(back)</source>
        <translation>6.1(back)</translation>
    </message>
    <message>
        <source>6.1(front)</source>
        <translation>6.1(front)</translation>
    </message>
    <message>
        <source>7.0(front)</source>
        <translation>7.0(front)</translation>
    </message>
    <message>
        <source>7.1(wide)</source>
        <translation>7.1(wide)</translation>
    </message>
    <message>
        <source>7.1(wide-side)</source>
        <translation>7.1(wide-side)</translation>
    </message>
    <message>
        <source>octagonal</source>
        <translation>octagonal</translation>
    </message>
    <message>
        <source>hexadecagonal</source>
        <translation>hexadecagonal</translation>
    </message>
    <message>
        <source>downmix</source>
        <translation>downmix</translation>
    </message>
</context>
<context>
    <name>ChannelRate</name>
    <message>
        <source>Bit rate by channels: the channels cannot be read, encoded at the list&apos;s %1 kbit/s</source>
        <translation>Bit rate by channels: the channels cannot be read, encoded at the list&apos;s %1 kbit/s</translation>
    </message>
    <message>
        <source>Bit rate by channels: %1 kbit/s for 1 channel</source>
        <translation>Bit rate by channels: %1 kbit/s for 1 channel</translation>
    </message>
    <message>
        <source>Bit rate by channels: %1 kbit/s for %2 channels</source>
        <translation>Bit rate by channels: %1 kbit/s for %2 channels</translation>
    </message>
</context>
<context>
    <name>EncoderSettings</name>
    <message>
        <source>Игнорировать</source>
        <translation>Not indicated</translation>
    </message>
    <message>
        <source>Музыка Light</source>
        <translation>Music Light</translation>
    </message>
    <message>
        <source>Музыка Std</source>
        <translation>Music Std</translation>
    </message>
    <message>
        <source>Фильм Light</source>
        <translation>Film Light</translation>
    </message>
    <message>
        <source>Фильм Std</source>
        <translation>Film Std</translation>
    </message>
    <message>
        <source>Речь</source>
        <translation>Speech</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Объединенное стерео</source>
        <translation>Lt/Rt (surround)</translation>
    </message>
    <message>
        <source>Стерео</source>
        <translation>Lo/Ro (stereo)</translation>
    </message>
    <message>
        <source>Отключить</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Включить</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Не выбрано</source>
        <translation>From the file</translation>
    </message>
    <message>
        <source>Более точно</source>
        <translation>More exact</translation>
    </message>
    <message>
        <source>Быстро</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>Не кодир. DS EX</source>
        <translation>Not encoded</translation>
    </message>
    <message>
        <source>Кодиров. DS EX</source>
        <translation>Encoded</translation>
    </message>
    <message>
        <source>Независимо</source>
        <translation>Separate</translation>
    </message>
    <message>
        <source>Не кодир. HeadPhone</source>
        <translation>Not encoded</translation>
    </message>
    <message>
        <source>Кодиров. HeadPhone</source>
        <translation>Encoded</translation>
    </message>
    <message>
        <source>Стандарт</source>
        <translation>Standard</translation>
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
        <translation>Format: %1, %2</translation>
    </message>
    <message>
        <source>Channels: unknown</source>
        <translation>Channels: unknown</translation>
    </message>
    <message>
        <source>Channels: %1</source>
        <translation>Channels: %1</translation>
    </message>
    <message>
        <source>Bit rate: %1 kbps</source>
        <translation>Bit rate: %1 kbps</translation>
    </message>
    <message>
        <source>Sampling rate: %1 Hz</source>
        <translation>Sampling rate: %1 Hz</translation>
    </message>
    <message>
        <source>Sample size: %1 bits</source>
        <translation>Sample size: %1 bits</translation>
    </message>
    <message>
        <source>Duration: %1</source>
        <translation>Duration: %1</translation>
    </message>
    <message>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>channels: %1</source>
        <translation>channels: %1</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Audio tracks: %1 (● is encoded)</source>
        <translation>Audio tracks: %1 (● is encoded)</translation>
    </message>
</context>
<context>
    <name>HintProblem</name>
    <message>
        <source>the file is not there (moved, renamed or deleted?)</source>
        <translation>the file is not there (moved, renamed or deleted?)</translation>
    </message>
    <message>
        <source>permission to read the file is denied</source>
        <translation>permission to read the file is denied</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>this is a folder, not a file</source>
        <translation>this is a folder, not a file</translation>
    </message>
    <message>
        <source>this is not a regular file but a pipe or a device</source>
        <translation>this is not a regular file but a pipe or a device</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>this is no WAV file: its RIFF/WAVE header is missing or damaged</source>
        <translation>this is no WAV file: its RIFF/WAVE header is missing or damaged</translation>
    </message>
    <message>
        <source>the WAV file has no format chunk before its audio</source>
        <translation>the WAV file has no format chunk before its audio</translation>
    </message>
    <message>
        <source>the WAV file has no data chunk, so no audio</source>
        <translation>the WAV file has no data chunk, so no audio</translation>
    </message>
    <message>
        <source>the samples are not in a PCM format the encoder reads (8 to 32-bit integer, 32 or 64-bit float)</source>
        <translation>the samples are not in a PCM format the encoder reads (8 to 32-bit integer, 32 or 64-bit float)</translation>
    </message>
    <message>
        <source>the file declares no channels</source>
        <translation>the file declares no channels</translation>
    </message>
    <message>
        <source>the WAV file&apos;s block alignment does not fit its channels and sample size</source>
        <translation>the WAV file&apos;s block alignment does not fit its channels and sample size</translation>
    </message>
    <message>
        <source>the encoder&apos;s WAV reader refuses the file</source>
        <translation>the encoder&apos;s WAV reader refuses the file</translation>
    </message>
    <message>
        <source>the file declares no sample rate</source>
        <translation>the file declares no sample rate</translation>
    </message>
    <message>
        <source>the sample rate of %1 Hz lies outside the %2 to %3 kHz of audio</source>
        <translation>the sample rate of %1 Hz lies outside the %2 to %3 kHz of audio</translation>
    </message>
    <message>
        <source>FFmpeg&apos;s libavformat and libavcodec are not installed; without them only WAV files are read</source>
        <translation>FFmpeg&apos;s libavformat and libavcodec are not installed; without them only WAV files are read</translation>
    </message>
    <message>
        <source>the file&apos;s format is not one FFmpeg knows</source>
        <translation>the file&apos;s format is not one FFmpeg knows</translation>
    </message>
    <message>
        <source>the file&apos;s streams cannot be read (a damaged file?)</source>
        <translation>the file&apos;s streams cannot be read (a damaged file?)</translation>
    </message>
    <message>
        <source>the file holds no audio stream</source>
        <translation>the file holds no audio stream</translation>
    </message>
    <message>
        <source>FFmpeg has no decoder for its audio (%1)</source>
        <translation>FFmpeg has no decoder for its audio (%1)</translation>
    </message>
    <message>
        <source>Cannot be encoded: %1</source>
        <translation>Cannot be encoded: %1</translation>
    </message>
</context>
<context>
    <name>LoudnessLine</name>
    <message>
        <source>%1 LKFS, dialogue level %2</source>
        <translation>%1 LKFS, dialogue level %2</translation>
    </message>
    <message>
        <source>silent, dialogue level %1</source>
        <translation>silent, dialogue level %1</translation>
    </message>
    <message>
        <source>%1; second channel %2</source>
        <translation>%1; second channel %2</translation>
    </message>
</context>
<context>
    <name>OutputPath</name>
    <message>
        <source>Cannot create the folder %1: %2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
</context>
<context>
    <name>SkippedNames</name>
    <message>
        <source>not audio</source>
        <translation>not audio</translation>
    </message>
    <message>
        <source>already AC-3</source>
        <translation>already AC-3</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>not on this computer</source>
        <translation>not on this computer</translation>
    </message>
    <message>
        <source>1 file skipped: %1</source>
        <translation>1 file skipped: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n files skipped: %1</source>
        <translation>
            <numerusform>%n file skipped: %1</numerusform>
            <numerusform>%n files skipped: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TAudioTrackMenu</name>
    <message>
        <source>audio track %1</source>
        <translation>audio track %1</translation>
    </message>
    <message>
        <source>Звуковая дорожка</source>
        <translation>Audio track</translation>
    </message>
    <message>
        <source>Reading the file...</source>
        <translation>Reading the file...</translation>
    </message>
    <message>
        <source>Которую из звуковых дорожек файла кодировать.</source>
        <translation>Which of the file&apos;s audio tracks to encode.</translation>
    </message>
    <message>
        <source>A WAV file holds one audio track</source>
        <translation>A WAV file holds one audio track</translation>
    </message>
    <message>
        <source>No audio track of the file can be read</source>
        <translation>No audio track of the file can be read</translation>
    </message>
    <message>
        <source>The file&apos;s main audio track: the one encoded unless another is chosen.</source>
        <translation>The file&apos;s main audio track: the one encoded unless another is chosen.</translation>
    </message>
    <message>
        <source>Encode this track (-track %1) in place of the file&apos;s main one.</source>
        <translation>Encode this track (-track %1) in place of the file&apos;s main one.</translation>
    </message>
    <message>
        <source>Audio track %1 is encoded (chosen in the entry&apos;s menu)</source>
        <translation>Audio track %1 is encoded (chosen in the entry&apos;s menu)</translation>
    </message>
</context>
<context>
    <name>TBatchReport</name>
    <message>
        <source>exit code %1</source>
        <translation>exit code %1</translation>
    </message>
    <message>
        <source>killed by signal %1 (SIG%2)</source>
        <translation>killed by signal %1 (SIG%2)</translation>
    </message>
    <message>
        <source>killed by signal %1</source>
        <translation>killed by signal %1</translation>
    </message>
    <message>
        <source>could not be started</source>
        <translation>could not be started</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>and %1 more files</source>
        <translation>and %1 more files</translation>
    </message>
    <message>
        <source>Encoding stopped: %1 done, %2 stopped, %3 failed.</source>
        <translation>Encoding stopped: %1 done, %2 stopped, %3 failed.</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>[%1 earlier lines left out]</source>
        <translation>[%1 earlier lines left out]</translation>
    </message>
    <message>
        <source>Encoding finished successfully !</source>
        <translation>Encoding finished successfully !</translation>
    </message>
    <message>
        <source>Encoding finished with warnings</source>
        <translation>Encoding finished with warnings</translation>
    </message>
    <message>
        <source>1 file</source>
        <translation>1 file</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n files</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 written to several folders</source>
        <translation>%1 written to several folders</translation>
    </message>
    <message>
        <source>%1 written to %2</source>
        <translation>%1 written to %2</translation>
    </message>
    <message>
        <source>%1 was already there: written as %2</source>
        <translation>%1 was already there: written as %2</translation>
    </message>
    <message>
        <source>and %1 more under numbered names</source>
        <translation>and %1 more under numbered names</translation>
    </message>
    <message numerus="yes">
        <source>Encoding finished with errors: %1 of %n files failed</source>
        <translation>
            <numerusform>Encoding finished with errors: %1 of %n files failed</numerusform>
            <numerusform>Encoding finished with errors: %1 of %n files failed</numerusform>
        </translation>
    </message>
    <message>
        <source>, %1 done with warnings.</source>
        <translation>, %1 done with warnings.</translation>
    </message>
    <message>
        <source>No file was written.</source>
        <translation>No file was written.</translation>
    </message>
    <message>
        <source>Of a file with several audio streams, the one the file marks as its main one (else its first) was encoded; the entry&apos;s menu “Audio track” chooses another.</source>
        <translation>Of a file with several audio streams, the one the file marks as its main one (else its first) was encoded; the entry&apos;s menu “Audio track” chooses another.</translation>
    </message>
    <message>
        <source>Films with the AC-3 track: %1</source>
        <translation>Films with the AC-3 track: %1</translation>
    </message>
    <message>
        <source>%1 written to %2 and its sub-folders</source>
        <translation>%1 written to %2 and its sub-folders</translation>
    </message>
</context>
<context>
    <name>TChannelRateOption</name>
    <message>
        <source>По числу каналов</source>
        <translation>By channels</translation>
    </message>
    <message>
        <source>Битрейт каждого файла по числу его каналов: моно 96, стерео 192, 3–4 канала 320, 5 и более 448 кбит/с. Только для режима CBR; файл с нечитаемым числом каналов кодируется с битрейтом из списка</source>
        <translation>Each file&apos;s bit rate by its channels: mono 96, stereo 192, 3–4 channels 320, 5 or more 448 kbit/s. For CBR only; a file whose channels cannot be read is encoded at the list&apos;s bit rate</translation>
    </message>
    <message>
        <source>Битрейт выбирается по числу каналов каждого файла; правый щелчок по списку возвращает общий битрейт</source>
        <translation>The bit rate is chosen by each file&apos;s channels; a right click on the list brings back one bit rate for all</translation>
    </message>
</context>
<context>
    <name>TDefaultsMenu</name>
    <message>
        <source>Восстановить значения по умолчанию</source>
        <translation>Restore defaults</translation>
    </message>
</context>
<context>
    <name>TDosCommand</name>
    <message>
        <source> doesn&apos;t exist.</source>
        <translation> doesn&apos;t exist.</translation>
    </message>
</context>
<context>
    <name>TFileState</name>
    <message>
        <source>Waiting</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>Encoding</source>
        <translation>Encoding</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Done with warnings</source>
        <translation>Done with warnings</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Stopped</translation>
    </message>
</context>
<context>
    <name>TInputListMenu</name>
    <message>
        <source>Добавить папку…</source>
        <translation>Add folder…</translation>
    </message>
    <message>
        <source>Добавляет все звуковые и видеофайлы папки и её подпапок; их выходные файлы повторяют дерево папки в выходной папке</source>
        <translation>Adds every audio and video file of a folder and its sub-folders; their outputs repeat the folder&apos;s tree in the output folder</translation>
    </message>
</context>
<context>
    <name>TLoudnessOption</name>
    <message>
        <source>Измерять громкость каждого файла</source>
        <translation>Measure each file&apos;s loudness</translation>
    </message>
    <message>
        <source>Уровень диалога берётся из измеренной громкости каждого файла; правый щелчок по списку выключает измерение</source>
        <translation>The dialogue level comes from each file&apos;s measured loudness; right-click the list to turn measuring off</translation>
    </message>
</context>
<context>
    <name>TLoudnessProbe</name>
    <message>
        <source>Loudness: cannot be measured</source>
        <translation>Loudness: cannot be measured</translation>
    </message>
    <message>
        <source>Loudness: silent, dialogue level %1</source>
        <translation>Loudness: silent, dialogue level %1</translation>
    </message>
    <message>
        <source>Loudness: %1 LKFS, dialogue level %2</source>
        <translation>Loudness: %1 LKFS, dialogue level %2</translation>
    </message>
    <message>
        <source>Loudness: measuring...</source>
        <translation>Loudness: measuring...</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>&amp;Добавить</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>&amp;Очистить</source>
        <translation>&amp;Clear</translation>
    </message>
    <message>
        <source>&amp;Кодировать</source>
        <translation>&amp;Encode</translation>
    </message>
    <message>
        <source>Каталог вывода</source>
        <translation>Output folder</translation>
    </message>
    <message>
        <source>Основные</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Режим CBR :</source>
        <translation>CBR mode:</translation>
    </message>
    <message>
        <source>Режим VBR :</source>
        <translation>VBR mode:</translation>
    </message>
    <message>
        <source>Профиль DRC :</source>
        <translation>DRC profile:</translation>
    </message>
    <message>
        <source>Нормализация диалога :</source>
        <translation>Dialogue normalization:</translation>
    </message>
    <message>
        <source>Режим стерео :</source>
        <translation>Stereo mode:</translation>
    </message>
    <message>
        <source>Режим Dolby Surround :</source>
        <translation>Dolby Surround mode:</translation>
    </message>
    <message>
        <source>Уровни</source>
        <translation>Levels</translation>
    </message>
    <message>
        <source>Центральный канал :</source>
        <translation>Centre level:</translation>
    </message>
    <message>
        <source>Общий левый / Общий правый :</source>
        <translation>Left total / Right total:</translation>
    </message>
    <message>
        <source>Только левый / Только правый :</source>
        <translation>Left only / Right only:</translation>
    </message>
    <message>
        <source>Surround канал :</source>
        <translation>Surround level:</translation>
    </message>
    <message>
        <source>Общий левый / Общий правый Surround :</source>
        <translation>Left / Right total surround:</translation>
    </message>
    <message>
        <source>Только левый / Только правый Surround :</source>
        <translation>Left / Right only surround:</translation>
    </message>
    <message>
        <source>Фильтры и перекрытия</source>
        <translation>Filters and overrides</translation>
    </message>
    <message>
        <source>Пропускная способность фильтра низких частот.</source>
        <translation>Low-pass filter at the bandwidth.</translation>
    </message>
    <message>
        <source>Фильтр низких частот LFE.</source>
        <translation>LFE low-pass filter.</translation>
    </message>
    <message>
        <source>Фильтр высоких частот.</source>
        <translation>DC high-pass filter.</translation>
    </message>
    <message>
        <source>Читать до конца файла.</source>
        <translation>Read to the end of the file.</translation>
    </message>
    <message>
        <source>Использовать канал LFE.</source>
        <translation>Use the LFE channel.</translation>
    </message>
    <message>
        <source>Потоки # :</source>
        <translation>Threads #:</translation>
    </message>
    <message>
        <source>Размещение битов :</source>
        <translation>Bit allocation:</translation>
    </message>
    <message>
        <source>Режим кодирования звука :</source>
        <translation>Audio coding mode:</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Расширен. информ. потока 1</source>
        <translation>Extended stream info 1</translation>
    </message>
    <message>
        <source>Расширен. информ. потока 2</source>
        <translation>Extended stream info 2</translation>
    </message>
    <message>
        <source>Режим Dolby Surround EX :</source>
        <translation>Dolby Surround EX mode:</translation>
    </message>
    <message>
        <source>Пропуск. способн :</source>
        <translation>Bandwidth:</translation>
    </message>
    <message>
        <source>Режим Dolby Headphone :</source>
        <translation>Dolby Headphone mode:</translation>
    </message>
    <message>
        <source>Блок коммутации :</source>
        <translation>Block switching:</translation>
    </message>
    <message>
        <source>Стерео ReMatrixing :</source>
        <translation>Stereo rematrixing:</translation>
    </message>
    <message>
        <source>Тип преобразования A/D :</source>
        <translation>A/D converter type:</translation>
    </message>
    <message>
        <source>Cannot start the process...<byte value="xd"/>
Zarvo.exe must be in the same folder of this GUI.</source>
        <translation>Cannot start the process...<byte value="xd"/>
Zarvo.exe must be in the same folder of this GUI.</translation>
    </message>
    <message>
        <source>Audio and video files</source>
        <translation>Audio and video files</translation>
    </message>
    <message>
        <source>Wav Files (*.wav)</source>
        <translation>Wav Files (*.wav)</translation>
    </message>
    <message>
        <source>Stop encoding?

The file being encoded is abandoned and its unfinished output removed; the files after it are not encoded.</source>
        <translation>Stop encoding?

The file being encoded is abandoned and its unfinished output removed; the files after it are not encoded.</translation>
    </message>
    <message>
        <source>%1 of %2 files done.</source>
        <translation>%1 of %2 files done.</translation>
    </message>
    <message>
        <source>Reading the file...</source>
        <translation>Reading the file...</translation>
    </message>
    <message>
        <source>Reading %1...</source>
        <translation>Reading %1...</translation>
    </message>
</context>
<context>
    <name>TOptionTips</name>
    <message>
        <source>Encodes every listed file to AC-3, one after another, with the options below.
While a batch runs, this button (or Esc) stops it after asking.</source>
        <translation>Encodes every listed file to AC-3, one after another, with the options below.
While a batch runs, this button (or Esc) stops it after asking.</translation>
    </message>
    <message>
        <source>Chooses the output folder in a folder browser.</source>
        <translation>Chooses the output folder in a folder browser.</translation>
    </message>
    <message>
        <source>Constant bit rate: every frame has the same size, set by the bit rate on the right. The default. (Switch -b)</source>
        <translation>Constant bit rate: every frame has the same size, set by the bit rate on the right. The default. (Switch -b)</translation>
    </message>
    <message>
        <source>The bit rate for constant bit rate, 32 to 640 kbit/s; default 384. Higher rates sound better and make larger files: 192 suits stereo, 384 to 448 suit 5.1. (Switch -b)</source>
        <translation>The bit rate for constant bit rate, 32 to 640 kbit/s; default 384. Higher rates sound better and make larger files: 192 suits stereo, 384 to 448 suit 5.1. (Switch -b)</translation>
    </message>
    <message>
        <source>Variable bit rate at constant quality: each frame takes the smallest size, up to 640 kbit/s, that reaches the quality on the right. (Switch -q)</source>
        <translation>Variable bit rate at constant quality: each frame takes the smallest size, up to 640 kbit/s, that reaches the quality on the right. (Switch -q)</translation>
    </message>
    <message>
        <source>The quality for variable bit rate, 1 to 1023; default 220. Higher values sound better and make larger files. Counts only when variable bit rate is chosen. (Switch -q)</source>
        <translation>The quality for variable bit rate, 1 to 1023; default 220. Higher values sound better and make larger files. Counts only when variable bit rate is chosen. (Switch -q)</translation>
    </message>
    <message>
        <source>Dynamic range compression written into the stream: a player that applies it makes loud passages softer and quiet ones louder, against the dialogue level.
Music Light and Music Std: gentle and standard for music; Film Light and Film Std: the same for films; Speech: strongest; None (default): no compression. (Switch -dynrng 0 to 5)</source>
        <translation>Dynamic range compression written into the stream: a player that applies it makes loud passages softer and quiet ones louder, against the dialogue level.
Music Light and Music Std: gentle and standard for music; Film Light and Film Std: the same for films; Speech: strongest; None (default): no compression. (Switch -dynrng 0 to 5)</translation>
    </message>
    <message>
        <source>The average dialogue level of the audio, N meaning -N dB below full scale: players turn the volume so that dialogue plays equally loud from one programme to the next.
01 to 31; default 31 (no change). 00 is reserved and written as 01. (Switch -dnorm, left out at 31)</source>
        <translation>The average dialogue level of the audio, N meaning -N dB below full scale: players turn the volume so that dialogue plays equally loud from one programme to the next.
01 to 31; default 31 (no change). 00 is reserved and written as 01. (Switch -dnorm, left out at 31)</translation>
    </message>
    <message>
        <source>The stereo downmix a player should prefer for a surround stream: not indicated (default), Lt/Rt (Dolby Surround compatible) or Lo/Ro (plain stereo). Written only with extended bitstream information 1. (Switch -dmixmod 0 to 2)</source>
        <translation>The stereo downmix a player should prefer for a surround stream: not indicated (default), Lt/Rt (Dolby Surround compatible) or Lo/Ro (plain stereo). Written only with extended bitstream information 1. (Switch -dmixmod 0 to 2)</translation>
    </message>
    <message>
        <source>Tells a player whether a stereo (2/0) stream carries Dolby Surround: not indicated (default), off or on. (Switch -dsur 0 to 2)</source>
        <translation>Tells a player whether a stereo (2/0) stream carries Dolby Surround: not indicated (default), off or on. (Switch -dsur 0 to 2)</translation>
    </message>
    <message>
        <source>How loud the centre channel goes into a stereo downmix: -3 dB (default), -4.5 dB or -6 dB. Used by streams with a centre channel. (Switch -cmix 0 to 2)</source>
        <translation>How loud the centre channel goes into a stereo downmix: -3 dB (default), -4.5 dB or -6 dB. Used by streams with a centre channel. (Switch -cmix 0 to 2)</translation>
    </message>
    <message>
        <source>Centre level in a Dolby Surround compatible (Lt/Rt) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -ltrtcmix 0 to 7)</source>
        <translation>Centre level in a Dolby Surround compatible (Lt/Rt) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -ltrtcmix 0 to 7)</translation>
    </message>
    <message>
        <source>Centre level in a plain stereo (Lo/Ro) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -lorocmix 0 to 7)</source>
        <translation>Centre level in a plain stereo (Lo/Ro) downmix, from +3 dB down to -inf (silent); default -3 dB. Written only with extended bitstream information 1. (Switch -lorocmix 0 to 7)</translation>
    </message>
    <message>
        <source>How loud the surround channels go into a stereo downmix: -3 dB (default), -6 dB, or &quot;0.0 dB&quot;, which leaves them out. Used by streams with surround channels. (Switch -smix 0 to 2)</source>
        <translation>How loud the surround channels go into a stereo downmix: -3 dB (default), -6 dB, or &quot;0.0 dB&quot;, which leaves them out. Used by streams with surround channels. (Switch -smix 0 to 2)</translation>
    </message>
    <message>
        <source>Surround level in a Dolby Surround compatible (Lt/Rt) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -ltrtsmix 0 to 7)</source>
        <translation>Surround level in a Dolby Surround compatible (Lt/Rt) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -ltrtsmix 0 to 7)</translation>
    </message>
    <message>
        <source>Surround level in a plain stereo (Lo/Ro) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -lorosmix 0 to 7)</source>
        <translation>Surround level in a plain stereo (Lo/Ro) downmix, -1.5 dB down to -inf (silent); default -3 dB. +3, +1.5 and 0 dB are not allowed for surrounds and are written as -1.5 dB. Written only with extended bitstream information 1. (Switch -lorosmix 0 to 7)</translation>
    </message>
    <message>
        <source>Low-pass filters the main channels at the coded bandwidth before encoding, so nothing above it is cut off abruptly. Off by default. (Switch -bwfilter 1)</source>
        <translation>Low-pass filters the main channels at the coded bandwidth before encoding, so nothing above it is cut off abruptly. Off by default. (Switch -bwfilter 1)</translation>
    </message>
    <message>
        <source>Low-pass filters the LFE (subwoofer) channel at 120 Hz. Off by default. (Switch -lfefilter 1)</source>
        <translation>Low-pass filters the LFE (subwoofer) channel at 120 Hz. Off by default. (Switch -lfefilter 1)</translation>
    </message>
    <message>
        <source>High-pass filters every channel at 3 Hz, removing any DC offset. Off by default. (Switch -dcfilter 1)</source>
        <translation>High-pass filters every channel at 3 Hz, removing any DC offset. Off by default. (Switch -dcfilter 1)</translation>
    </message>
    <message>
        <source>Reads the audio to the end of the file when the WAV header gives a wrong data size, as in files over 4 GB or still being recorded. On by default. (Switch -readtoeof 1)</source>
        <translation>Reads the audio to the end of the file when the WAV header gives a wrong data size, as in files over 4 GB or still being recorded. On by default. (Switch -readtoeof 1)</translation>
    </message>
    <message>
        <source>Encodes an LFE (subwoofer) channel. With a chosen coding mode the output gets one; without, the WAV file must say it has one or have the 6 or 8 channels of 5.1 or 7.1. Off by default. (Switch -lfe 1)</source>
        <translation>Encodes an LFE (subwoofer) channel. With a chosen coding mode the output gets one; without, the WAV file must say it has one or have the 6 or 8 channels of 5.1 or 7.1. Off by default. (Switch -lfe 1)</translation>
    </message>
    <message>
        <source>How the encoder shares out the bits: More exact (default) searches fully; Fast is quicker: it sends fewer exponent sets and may land up to three small steps (under 1 dB) below the best. (Fast: switch -fba 1)</source>
        <translation>How the encoder shares out the bits: More exact (default) searches fully; Fast is quicker: it sends fewer exponent sets and may land up to three small steps (under 1 dB) below the best. (Fast: switch -fba 1)</translation>
    </message>
    <message>
        <source>Writes extended bitstream information 1: the preferred stereo downmix and the Lt/Rt and Lo/Ro mix levels. Off by default. (Switch -xbsi1 1)</source>
        <translation>Writes extended bitstream information 1: the preferred stereo downmix and the Lt/Rt and Lo/Ro mix levels. Off by default. (Switch -xbsi1 1)</translation>
    </message>
    <message>
        <source>Writes extended bitstream information 2: the Dolby Surround EX and Dolby Headphone modes and the A/D converter type. Off by default. (Switch -xbsi2 1)</source>
        <translation>Writes extended bitstream information 2: the Dolby Surround EX and Dolby Headphone modes and the A/D converter type. Off by default. (Switch -xbsi2 1)</translation>
    </message>
    <message>
        <source>Tells a player whether a 2/2 or 3/2 stream is Dolby Surround EX encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dsurexmod 0 to 2)</source>
        <translation>Tells a player whether a 2/2 or 3/2 stream is Dolby Surround EX encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dsurexmod 0 to 2)</translation>
    </message>
    <message>
        <source>The highest frequency coded, as a code: -1 (default) lets the encoder choose from the bit rate and narrow it in passages whose treble is too quiet to be heard, or widen it a little for a few clearly heard high partials; 0 to 60 set it to (73 + 3 x code) x sampling rate / 512 Hz, at 48 kHz from 6.8 kHz (0) to 23.7 kHz (60); -2 lets each frame&apos;s bandwidth follow the bits the sound leaves (no coupling). (Switch -w, left out at -1)</source>
        <translation>The highest frequency coded, as a code: -1 (default) lets the encoder choose from the bit rate and narrow it in passages whose treble is too quiet to be heard, or widen it a little for a few clearly heard high partials; 0 to 60 set it to (73 + 3 x code) x sampling rate / 512 Hz, at 48 kHz from 6.8 kHz (0) to 23.7 kHz (60); -2 lets each frame&apos;s bandwidth follow the bits the sound leaves (no coupling). (Switch -w, left out at -1)</translation>
    </message>
    <message>
        <source>Block switching: 512-p (default) always uses the long 512-point transform; 256-p lets blocks with a sharp attack use two short 256-point transforms, against pre-echo. (256-p: switch -s 1)</source>
        <translation>Block switching: 512-p (default) always uses the long 512-point transform; 256-p lets blocks with a sharp attack use two short 256-point transforms, against pre-echo. (256-p: switch -s 1)</translation>
    </message>
    <message>
        <source>Tells a player whether a stereo (2/0) stream is Dolby Headphone encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dheadphon 0 to 2)</source>
        <translation>Tells a player whether a stereo (2/0) stream is Dolby Headphone encoded: not indicated (default), not encoded or encoded. Written only with extended bitstream information 2. (Switch -dheadphon 0 to 2)</translation>
    </message>
    <message>
        <source>The kind of A/D converter the audio was recorded with: Standard (default) or HDCD. Written only with extended bitstream information 2. (Switch -adconvtyp 0 to 1)</source>
        <translation>The kind of A/D converter the audio was recorded with: Standard (default) or HDCD. Written only with extended bitstream information 2. (Switch -adconvtyp 0 to 1)</translation>
    </message>
    <message>
        <source>The WAV files to encode, one after another. Add them with the Add button, drop files or folders here, or name them on the command line. Select a file to see its channels, bit rate, sampling rate and duration here.</source>
        <translation>The WAV files to encode, one after another. Add them with the Add button, drop files or folders here, or name them on the command line. Select a file to see its channels, bit rate, sampling rate and duration here.</translation>
    </message>
    <message>
        <source>Stereo rematrixing: Mid/Side (default) codes similar left and right channels as their sum and difference where that saves bits; Separate always codes them apart. (Switch -m 0 to 1)</source>
        <translation>Stereo rematrixing: Mid/Side (default) codes similar left and right channels as their sum and difference where that saves bits; Separate always codes them apart. (Switch -m 0 to 1)</translation>
    </message>
    <message>
        <source>Empties the list, and the output folder when the program filled it in; a folder you typed or chose stays. During encoding it asks first, then stops the batch.</source>
        <translation>Empties the list, and the output folder when the program filled it in; a folder you typed or chose stays. During encoding it asks first, then stops the batch.</translation>
    </message>
    <message>
        <source>The folder the .ac3 files are written to, each named after its WAV file. An existing file is not overwritten: the new one gets the file&apos;s position in the list added to its name.
Until you type or choose a folder, it shows the folder of the first listed file.</source>
        <translation>The folder the .ac3 files are written to, each named after its WAV file. An existing file is not overwritten: the new one gets the file&apos;s position in the list added to its name.
Until you type or choose a folder, it shows the folder of the first listed file.</translation>
    </message>
    <message>
        <source>How many threads the encoder uses, 0 to 256; 0 (default) means one per processor core. The output is the same byte for byte. Typing takes digits and the point only. (Switch -threads, left out at 0)</source>
        <translation>How many threads the encoder uses, 0 to 256; 0 (default) means one per processor core. The output is the same byte for byte. Typing takes digits and the point only. (Switch -threads, left out at 0)</translation>
    </message>
    <message>
        <source>The output&apos;s channels, front/rear: 1+1 two independent channels, 1/0 mono, 2/0 stereo, 3/0, 2/1, 3/1, 2/2, 3/2 (L left, R right, C centre, S surround, SL and SR left and right surround).
Without a choice (the default) they are taken from the WAV file; other channel counts are downmixed with the levels of the Levels page. (Switch -acmod 0 to 7)</source>
        <translation>The output&apos;s channels, front/rear: 1+1 two independent channels, 1/0 mono, 2/0 stereo, 3/0, 2/1, 3/1, 2/2, 3/2 (L left, R right, C centre, S surround, SL and SR left and right surround).
Without a choice (the default) they are taken from the WAV file; other channel counts are downmixed with the levels of the Levels page. (Switch -acmod 0 to 7)</translation>
    </message>
    <message>
        <source>Adds WAV and other audio and video files to the list through a file dialog. Files and folders can also be dropped on the window; a folder adds such files in it and in its sub-folders. The status bar counts what a drop passed over.</source>
        <translation>Adds WAV and other audio and video files to the list through a file dialog. Files and folders can also be dropped on the window; a folder adds such files in it and in its sub-folders. The status bar counts what a drop passed over.</translation>
    </message>
    <message>
        <source>Removes the selected file from the list; the Delete key in the list does the same.</source>
        <translation>Removes the selected file from the list; the Delete key in the list does the same.</translation>
    </message>
</context>
<context>
    <name>TOutputChoice</name>
    <message>
        <source>Вывод</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Файл AC-3</source>
        <translation>AC-3 file</translation>
    </message>
    <message>
        <source>Фильм с дорожкой AC-3 (MKV)</source>
        <translation>Film with the AC-3 track (MKV)</translation>
    </message>
    <message>
        <source>Фильм, дорожка заменена (MKV)</source>
        <translation>Film, track replaced (MKV)</translation>
    </message>
    <message>
        <source>Каждый файл даёт файл AC-3 с тем же именем в каталоге вывода.</source>
        <translation>Each file gives an AC-3 file of the same name in the output folder.</translation>
    </message>
    <message>
        <source>Фильм копируется в каталог вывода как ИМЯ.mkv со всеми своими потоками, а дорожка AC-3 встаёт сразу после звуковой дорожки, из которой сделана. Файл без видео даёт файл AC-3.</source>
        <translation>The film is copied to the output folder as NAME.mkv with all of its streams, the AC-3 track right after the audio track it was made from. A file without video gives an AC-3 file.</translation>
    </message>
    <message>
        <source>Как «Фильм с дорожкой AC-3», но звуковая дорожка, из которой сделан AC-3, не копируется: её место занимает AC-3. Файл без видео даёт файл AC-3.</source>
        <translation>As “Film with the AC-3 track”, but the audio track the AC-3 was made from is not copied: the AC-3 takes its place. A file without video gives an AC-3 file.</translation>
    </message>
    <message>
        <source>MKV, дорожка заменена</source>
        <translation>MKV, track replaced</translation>
    </message>
    <message>
        <source>Что пишет каждый файл списка: файл AC-3 или фильм с дорожкой AC-3.</source>
        <translation>What each listed file gives: an AC-3 file, or the film with an AC-3 track.</translation>
    </message>
</context>
<context>
    <name>TOutputFolderField</name>
    <message>
        <source>The output folder %1 does not exist.

Create it?</source>
        <translation>The output folder %1 does not exist.

Create it?</translation>
    </message>
    <message>
        <source>Cannot create the output folder %1:
%2</source>
        <translation>Cannot create the output folder %1:
%2</translation>
    </message>
</context>
<context>
    <name>TStopControl</name>
    <message>
        <source>О&amp;становить</source>
        <translation>&amp;Stop</translation>
    </message>
</context>
<context>
    <name>TTarget</name>
    <message>
        <source>%1 takes at most %2 kbit/s: encoded at %2 kbit/s, not %3.</source>
        <translation>%1 takes at most %2 kbit/s: encoded at %2 kbit/s, not %3.</translation>
    </message>
    <message>
        <source>%1 takes a constant bit rate: encoded at %2 kbit/s, not at variable bit rate (-q %3).</source>
        <translation>%1 takes a constant bit rate: encoded at %2 kbit/s, not at variable bit rate (-q %3).</translation>
    </message>
    <message>
        <source>%1: %2 Hz → %3 Hz</source>
        <translation>%1: %2 Hz → %3 Hz</translation>
    </message>
</context>
<context>
    <name>TTargetChoice</name>
    <message>
        <source>Назначение</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Как задано</source>
        <translation>As set</translation>
    </message>
    <message>
        <source>Командная строка такая, как её задают параметры; частота дискретизации следует за файлом.</source>
        <translation>The command line as the options make it; the sampling rate follows the file.</translation>
    </message>
    <message>
        <source>Для %1: AC-3 с частотой 48 000 Гц (файлы с другой частотой пересчитываются) и постоянным битрейтом не выше %2 кбит/с; больший битрейт снижается до %2 с пометкой в итоговом сообщении.</source>
        <translation>For %1: AC-3 at 48 000 Hz (files at other rates are resampled) at a constant bit rate of at most %2 kbit/s; a higher rate is lowered to %2, with a note in the closing message.</translation>
    </message>
</context>
<context>
    <name>TUserDialogs</name>
    <message>
        <source>Open Folder</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>No file manager could be started to show %1.</source>
        <translation>No file manager could be started to show %1.</translation>
    </message>
</context>
</TS>
