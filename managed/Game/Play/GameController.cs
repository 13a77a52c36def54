using System;
using System.Collections;
using System.Globalization;
using ZorvaEngine;

// Runs one level: sets the board up for the chosen level, counts down,
// starts each wave through the wave spawner, banks every finished wave into
// the game state, adjusts the challenge factor, decides the level's end and
// leaves for the result scene. The level's grid and hub live here; its
// numbers live in GameState.
public partial class GameController : MonoBehaviour
{
    // Scene objects the controller finds by name.
    public const string SpawnerObjectName = "WaveSpawner";
    public const string GroundObjectName = "LookGround";
    public const string OverlayObjectName = "LookOverlay";
    public const string HelperObjectName = "NextWaveButton";
    // The markers of a placed unit that a restored unit hides; the fourth
    // is optional.
    public static readonly string[] MarkerNames = { "RangeArea", "Highlight", "PriceTag" };
    public const string OptionalMarkerName = "BeamGlow";
    public const string RestoreLabel = "Restoring kind ";
    public const string RestoreCountLabel = " count ";
    public const string WaveSeparator = "/";
    public const string MoneyPrefix = "$";
    public const int CountdownLength = 15;

    // The entry row (column 0) and exit row (column 19) of levels 1 to 9.
    private static readonly int[] entryRows = { 6, 7, 12, 8, 8, 9, 11, 12, 8 };
    private static readonly int[] exitRows = { 8, 4, 6, 8, 3, 9, 8, 2, 8 };
    private static readonly int[] wavesByDifficulty = { 30, 50, 80 };
    private const float BoardHalfSize = 10f;
    private const float SpawnX = -13.2f;
    private const float ExitX = 12.5f;
    private const int GridColumns = 20;
    private const int GridRows = 15;

    public GameObject linePrefab;
    [NonSerialized] public GameObject linkedObject;
    // The level's MapGrid.
    [NonSerialized] public object grid = BoardLink.New(BoardLink.GridClass);
    [NonSerialized] public EventHub hub = new EventHub();
    // The projectile pool and the audio source of the controller's object.
    [NonSerialized] public Component ownComponentA;
    [NonSerialized] public AudioSource ownComponentB;
    public GameObject livesText;
    public GameObject moneyText;
    public GameObject waveText;
    public GameObject countdownText;
    // The clip of every countdown step.
    public AudioClip countdownClip;
    [NonSerialized] public WaveSpawner waveSpawner;
    // The LevelMaps over the grid.
    [NonSerialized] public object levelMaps;
    [NonSerialized] public EffectPool cachedComponent;
    // Ground and overlay of levels 1 to 8, then the ground of level 9.
    public Material[] levelMaterials;
    [NonSerialized] public bool readyForNextWave = true;
    [NonSerialized] public bool waveRunning = false;
    [NonSerialized] public int level = 1;
    [NonSerialized] public int difficulty = GameConstants.difficultyEasy;
    [NonSerialized] public bool levelRunning = false;
    // The HUD's last texts and the numbers they show.
    [NonSerialized] private string hudLivesText, hudWaveText, hudMoneyText;
    [NonSerialized] private int hudLives, hudWave, hudWaveCount, hudMoney;

    private static GameController instance;

    // The controller that last started its set-up.
    public static GameController Instance
    {
        get { return instance; }
    }

    void Update()
    {
        Tick();
    }

    // Called by the level scene's start object.
    public void BeginLevel()
    {
        ShowHud();
        StartSetUp(CountdownLength);
    }

    public void ShowHud()
    {
        livesText.GetComponent<GUIText>().enabled = true;
        moneyText.GetComponent<GUIText>().enabled = true;
        waveText.GetComponent<GUIText>().enabled = true;
    }

    public void StartSetUp(int countdownLength)
    {
        instance = this;
        IEnumerator routine = Countdown(countdownLength);
        if (routine != null)
            StartCoroutine(routine);
    }

    // The set-up coroutine: the set-up steps, the countdown, the wave tables.
    public IEnumerator Countdown(int count)
    {
        return BoardLink.NewStartRoutine(this, count);
    }

    public virtual void AnnounceLevelStart()
    {
        Settings().PublishLevelStarted();
    }

    public virtual void LinkWaveSpawner()
    {
        waveSpawner = GameObject.Find(SpawnerObjectName).GetComponent<WaveSpawner>();
        BoardLink.Set(waveSpawner, "controller", this);
    }

    public virtual void ReadLevelChoice()
    {
        PersistentSettings settings = Settings();
        level = settings.chosenLevel;
        difficulty = settings.difficulty;
    }

    public virtual void PublishLevelChoice()
    {
        GameEvent chosen = new GameEvent();
        chosen.type = GameEvent.LevelStarted;
        chosen.level = level;
        hub.Broadcast(chosen);
        GameEvent mode = new GameEvent();
        mode.type = GameEvent.ModeChosen;
        mode.mode = difficulty;
        hub.Broadcast(mode);
    }

    // The third look object is always switched off; levels 1 to 8 have a
    // ground and an overlay material, level 9 a ground only.
    public virtual void ApplyLevelLook()
    {
        GameObject ground = GameObject.Find(GroundObjectName);
        GameObject overlay = GameObject.Find(OverlayObjectName);
        GameObject hidden = GameObject.Find(GameConstants.hiddenLookObjectName);
        hidden.renderer.enabled = false;
        if (level >= 1 && level <= 8)
        {
            ground.renderer.material = levelMaterials[2 * (level - 1)];
            overlay.renderer.material = levelMaterials[2 * (level - 1) + 1];
            overlay.renderer.enabled = true;
        }
        else if (level == 9)
        {
            ground.renderer.material = levelMaterials[16];
            overlay.renderer.enabled = false;
        }
    }

    // Another code leaves the count as it is.
    public virtual void ApplyWaveCount()
    {
        if (difficulty == GameConstants.difficultyEasy)
            BoardLink.SetWaveCount(wavesByDifficulty[0]);
        else if (difficulty == GameConstants.difficultyNormal)
            BoardLink.SetWaveCount(wavesByDifficulty[1]);
        else if (difficulty == GameConstants.difficultyHard)
            BoardLink.SetWaveCount(wavesByDifficulty[2]);
    }

    // Only the rows' world y is used; a level outside 1 to 9 has 0 for both.
    public virtual void SetUpEntryAndExit()
    {
        float entryY = 0f;
        float exitY = 0f;
        if (level >= 1 && level <= 9)
        {
            entryY = CellToWorld(new Vector2(0f, entryRows[level - 1])).y;
            exitY = CellToWorld(new Vector2(GridColumns - 1, exitRows[level - 1])).y;
        }
        Vector2 spawn = new Vector2(SpawnX, entryY);
        BoardLink.Set(grid, "StartPosition", spawn);
        BoardLink.Set(grid, "GoalPosition", new Vector2(ExitX, exitY));
        GameConstants.spawnPosition = new Vector3(spawn.x, spawn.y, 0f);
        BoardLink.Call(grid, "AttachToController", this);
    }

    // The grid's world position of a cell's centre.
    private Vector2 CellToWorld(Vector2 cell)
    {
        object world = BoardLink.Call(grid, "CellToWorld", cell);
        return world is Vector2 ? (Vector2)world : new Vector2(0f, 0f);
    }

    // Level n has layout n; others have none.
    public virtual void BuildLevelMap()
    {
        levelMaps = BoardLink.New(BoardLink.MapsClass);
        BoardLink.Call(levelMaps, "SetGrid", grid);
        if (level >= 1 && level <= 9)
            BoardLink.Call(levelMaps, "BuildLevel" + level.ToString(CultureInfo.InvariantCulture));
    }

    // A resumed level takes the stored counters and board; any other start
    // is a fresh level. The store is outside input: a record that cannot
    // make a playable level (no lives left, funds below zero) starts a
    // fresh level instead, the wave index is kept within the level's
    // waves, and each stored unit is checked before it stands on the board.
    public virtual void RestoreSavedBoard()
    {
        PersistentSettings settings = Settings();
        SavedProgress progress = SavedProgress.Instance;
        progress.ClearJournal();
        if (settings.sceneMode != GameConstants.resumeMode)
        {
            progress.ResetBoard();
            return;
        }
        if (progress.lives <= 0 || progress.funds < 0)
        {
            Debug.LogError("Level controller: the saved level has " + progress.lives + " lives and " + progress.funds
                           + " funds; a fresh level starts");
            progress.ResetBoard();
            return;
        }
        GameState.livesLostThisWave = 0;
        GameState.moneyThisWave = 0;
        GameState.pointsThisWave = 0;
        GameState.SetMoney(progress.funds);
        GameState.SetScore(progress.score);
        GameState.SetLives(progress.lives);
        GameState.SetWave(ClampWaveIndex(progress.wavesDone));
        // The grid tests a cell against the route only once it has stored a
        // route to its goal.
        ComputeSpawnPath();
        BoardPrefabs prefabs = BoardPrefabs.Instance;
        for (int k = 0; k < SavedProgress.KindCount; ++k)
        {
            RestoreUnitKind(SavedProgress.FirstKind + k, progress.positionCounts[k], progress.positions[k],
                            BoardLink.Get(prefabs, "prefab" + (SavedProgress.FirstKind + k).ToString(CultureInfo.InvariantCulture)) as GameObject);
        }
        PauseToggle.paused = false;
    }

    // Each stored unit stands turned half round at its position, its
    // markers hidden and its cell taken. Positions that are not finite, off
    // the board, on a taken cell or that would close the route are left out
    // (one log line each); the count never runs past the stored positions.
    public void RestoreUnitKind(int kind, int count, Vector3[] positions, GameObject prefab)
    {
        Debug.Log(RestoreLabel + kind + RestoreCountLabel + count);
        int stored = positions == null ? 0 : positions.Length;
        int restore = Math.Max(0, Math.Min(count, stored));
        for (int i = 0; i < restore; ++i)
        {
            Vector3 p = positions[i];
            string refusal = RefusalOf(p);
            if (refusal != null)
            {
                Debug.LogError("Level controller: a saved unit of kind " + kind + " at " + p + " " + refusal + "; it is left out");
                continue;
            }
            GameObject clone = (GameObject)Instantiate(prefab, p, Quaternion.FromEulerDegrees(0f, 0f, 180f));
            clone.GetComponent<PlacedUnit>().SetType(kind);
            HideUnitMarkers(clone);
            BoardLink.Call(grid, "BlockCellAt", new Vector2(p.x, p.y));
        }
    }

    public void HideUnitMarkers(GameObject clone)
    {
        Transform t = clone.transform;
        foreach (string name in MarkerNames)
            t.Find(name).gameObject.renderer.enabled = false;
        Transform optional = t.Find(OptionalMarkerName);
        if (optional != null)
            optional.gameObject.renderer.enabled = false;
    }

    // Why a stored position cannot take a unit, or none when it can.
    private string RefusalOf(Vector3 p)
    {
        if (!IsFinite(p.x) || !IsFinite(p.y) || !IsFinite(p.z))
            return "is not a finite position";
        Vector2 at = new Vector2(p.x, p.y);
        object cell = BoardLink.Call(grid, "WorldToCell", at);
        if (!(cell is Vector2))
            return "cannot be placed without a grid";
        Vector2 c = (Vector2)cell;
        if (c.x < 0f || c.x >= GridColumns || c.y < 0f || c.y >= GridRows)
            return "lies outside the board";
        if (BoardLink.CallBool(grid, "IsCellBlockedAt", at))
            return "falls on a taken cell";
        if (BoardLink.CallBool(grid, "WouldBlockPath", p))
            return "would close the route";
        return null;
    }

    private static bool IsFinite(float value)
    {
        return !float.IsNaN(value) && !float.IsInfinity(value);
    }

    // The stored index within the level's waves.
    private static int ClampWaveIndex(int index)
    {
        int last = BoardLink.WaveCount() - 1;
        if (index > last)
            index = last;
        return Math.Max(index, 0);
    }

    public virtual void FetchOwnComponents()
    {
        ownComponentA = GetComponent("ProjectilePool");
        ownComponentB = GetComponent<AudioSource>();
    }

    public virtual void ComputeSpawnPath()
    {
        BoardLink.Call(grid, "FindSpawnPath", false);
    }

    // The per-frame step: a wave starts when one may, then the end test,
    // and the HUD while the level goes on.
    public void Tick()
    {
        if (!levelRunning)
            return;
        if (!PauseToggle.paused)
            TryStartNextWave();
        if (!CheckLevelEnd(false))
            RefreshHud();
    }

    public void TryStartNextWave()
    {
        if (!readyForNextWave || waveSpawner == null || !BoardLink.CallBool(waveSpawner, "CanStartWave"))
            return;
        waveRunning = true;
        BoardLink.Call(waveSpawner, "StartWaveRoutine", GameState.waveIndex);
        readyForNextWave = false;
    }

    // The HUD is refreshed every frame and its numbers seldom change: each
    // text is made again only when its numbers did, and set every frame
    // (each text's object first, then its numbers, as before).
    public void RefreshHud()
    {
        GUIText shown = livesText.GetComponent<GUIText>();
        int lives = LivesLeft();
        if (hudLivesText == null || lives != hudLives)
        {
            hudLives = lives;
            hudLivesText = lives.ToString(CultureInfo.InvariantCulture);
        }
        shown.text = hudLivesText;
        shown = waveText.GetComponent<GUIText>();
        int wave = GameState.waveIndex + 1;
        int waveCount = BoardLink.WaveCount();
        if (hudWaveText == null || wave != hudWave || waveCount != hudWaveCount)
        {
            hudWave = wave;
            hudWaveCount = waveCount;
            hudWaveText = wave.ToString(CultureInfo.InvariantCulture) + WaveSeparator + waveCount.ToString(CultureInfo.InvariantCulture);
        }
        shown.text = hudWaveText;
        shown = moneyText.GetComponent<GUIText>();
        int money = GameState.money + GameState.moneyThisWave;
        if (hudMoneyText == null || money != hudMoney)
        {
            hudMoney = money;
            hudMoneyText = MoneyPrefix + money.ToString(CultureInfo.InvariantCulture);
        }
        shown.text = hudMoneyText;
    }

    // The spawner's report that every unit of the running wave is done.
    public void OnWaveFinished()
    {
        waveRunning = false;
        BankWave();
        if (CheckLevelEnd(true))
            return;
        SavedProgress.Instance.CommitJournal();
        GC.Collect();
        GameState.NextWave();
        readyForNextWave = true;
        SavedProgress.Instance.Save();
    }

    public void BankWave()
    {
        int lostInWave = GameState.livesLostThisWave;
        int livesLeft = LivesLeft();
        GameState.SetLives(livesLeft);
        UpdateScoreMultiplier(lostInWave, livesLeft, GameState.waveIndex);
        GameState.livesLostThisWave = 0;
        GameState.SetMoney(GameState.money + GameState.moneyThisWave);
        GameState.SetScore((int)((double)GameState.score + (double)GameState.pointsThisWave * (double)WaveUnitStats.challengeFactor));
        GameState.pointsThisWave = 0;
        GameState.moneyThisWave = 0;
    }

    // The challenge factor rises after waves that went well and falls after
    // waves that cost lives, within its range; the wave units' health
    // follows it.
    public void UpdateScoreMultiplier(int livesLostInWave, int livesLeft, int waveIndex)
    {
        float f = WaveUnitStats.challengeFactor;
        float fmin = WaveUnitStats.minFactor;
        float fmax = WaveUnitStats.maxFactor;
        double lostShare = 100.0 - (double)livesLeft / (double)GameState.startingLives * 100.0;
        float progress = (float)((double)(waveIndex + 1) / (double)BoardLink.WaveCount() * 100.0);
        if (lostShare <= 80.0)
        {
            if ((double)progress >= lostShare)
            {
                f = (float)((double)f + (double)0.1f);
                if (f > fmax)
                    f = fmax;
            }
            else
            {
                if (livesLostInWave == 1)
                    f = (float)((double)f - (double)0.1f);
                else if (livesLostInWave == 2)
                    f = (float)((double)f - (double)0.2f);
                else if (livesLostInWave > 2)
                    f = (float)((double)f - (double)0.3f);
                if (f < fmin)
                    f = fmin;
            }
        }
        else if (livesLostInWave > 0)
        {
            if (f >= 0.7f)
                f = 0.5f;
            else if (f >= 0.4f)
                f = 0.3f;
            else
                f = fmin;
        }
        WaveUnitStats.challengeFactor = f;
        WaveUnitStats.Recompute();
    }

    // Lost as soon as no life is left; won only when asked, at the end of
    // the last wave.
    public bool CheckLevelEnd(bool checkWin)
    {
        int livesLeft = LivesLeft();
        int waveCount = BoardLink.WaveCount();
        if (livesLeft <= 0 && GameState.waveIndex < waveCount)
        {
            SavedProgress.Instance.gameInProgress = false;
            SavedProgress.Instance.Save();
            LeaveToResult(GameConstants.lostMode);
            return true;
        }
        if (checkWin && livesLeft > 0 && GameState.waveIndex >= waveCount - 1)
        {
            RecordLevelWon();
            SavedProgress.Instance.gameInProgress = false;
            SavedProgress.Instance.Save();
            LeaveToResult(GameConstants.wonMode);
            return true;
        }
        return false;
    }

    public void RecordLevelWon()
    {
        Settings().UnlockNextLevel();
    }

    public void LeaveToResult(string mode)
    {
        Settings().sceneMode = mode;
        Application.LoadLevel(GameConstants.resultSceneName);
        ClickSound.PlayShared();
    }

    // The pointer through the main camera, 10 units in, on the board square.
    public bool IsPointerOnBoard()
    {
        Vector3 pointer = Input.mousePosition;
        Vector3 p = Camera.main.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, 10f));
        return p.x >= -BoardHalfSize && p.x <= BoardHalfSize && p.y >= -BoardHalfSize && p.y <= BoardHalfSize;
    }

    // 21 vertical lines, then 21 horizontal ones, over the board square.
    public void DrawGridLines()
    {
        for (int i = -10; i <= 10; ++i)
            AddGridLine(new Vector3(i, -10f, -1f), new Vector3(i, 10f, -1f));
        for (int j = -10; j <= 10; ++j)
            AddGridLine(new Vector3(-10f, j, -1f), new Vector3(10f, j, -1f));
    }

    private void AddGridLine(Vector3 from, Vector3 to)
    {
        GameObject line = (GameObject)Instantiate(linePrefab, transform.position, Quaternion.identity);
        LineRenderer renderer = line.GetComponent<LineRenderer>();
        renderer.SetWidth(0.025f, 0.025f);
        renderer.SetVertexCount(2);
        renderer.SetPosition(0, from);
        renderer.SetPosition(1, to);
    }

    // The next-wave button learns its controller once.
    public void LinkHelperObject()
    {
        if (linkedObject != null)
            return;
        linkedObject = GameObject.Find(HelperObjectName);
        if (linkedObject != null)
            linkedObject.SendMessage("SetController", this, SendMessageOptions.ReceiverOptional);
    }

    // Fetched on first use, and again when the kept one was destroyed.
    public EffectPool GetCachedComponent()
    {
        if (cachedComponent == null)
            cachedComponent = GetComponent<EffectPool>();
        return cachedComponent;
    }

    // Lives left, the running wave's losses subtracted.
    public static int LivesLeft()
    {
        return GameState.startingLives - GameState.livesLost - GameState.livesLostThisWave;
    }

    private static PersistentSettings Settings()
    {
        return GameObject.Find(SavedProgress.KeeperObjectName).GetComponent<PersistentSettings>();
    }
}
