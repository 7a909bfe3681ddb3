<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AppBar</name>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CreatePasswordScreen</name>
    <message>
        <source>CREATE WALLET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This unlocks your Orvan wallet only on this device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I understand that Orvan cannot recover this password for me.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to create wallet. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CreateWalletScreen</name>
    <message>
        <source>Create password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This unlocks your Orvan wallet only on this device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I understand that Orvan cannot recover this password for me.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CREATE WALLET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generate Recovery Phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Secure your wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These recovery phrases are the only way to restore your wallet. Write it down in order on a piece of paper and store it in a safe place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SUBMIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Secret Recovery Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter the secret recovery keys given to you in the correct order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste your recovery phrase here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VERIFY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Congratulations!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have successfully created your Orvan wallet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GO TO WALLET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery phrase copied to clipboard. It will be cleared in 60 seconds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid recovery phrase. Please check and try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HistoryExportButton</name>
    <message>
        <source>Export CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History exported to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not export the history to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Language</name>
    <message>
        <source>The new language shows from the next start.</source>
        <translation>Die neue Sprache gilt ab dem nächsten Start.</translation>
    </message>
</context>
<context>
    <name>LoadWalletScreen</name>
    <message>
        <source>Load Existing Wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify Secret Recovery Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your 24-word recovery phrase in the correct order.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste Recovery Phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste your 24-word phrase here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Recovery Words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Word %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VERIFY AND LOAD WALLET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text found in clipboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recovery phrase must contain exactly 24 words.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error processing clipboard data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please fill in all words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate words detected in recovery phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An error occurred while validating the recovery phrase</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid recovery phrase. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wallet loaded successfully!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainMenuScreen</name>
    <message>
        <source>Welcome to Orvan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your secure gateway to the decentralized web</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a New Wallet</source>
        <translation>Neues Wallet erstellen</translation>
    </message>
    <message>
        <source>Load Existing Wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageBar</name>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MiningDashboard</name>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠️ Error loading balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mining Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloudflared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Mining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Mining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Cloudflared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mining Dashboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloudflared Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your server URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminal Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear terminal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Balance %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance %1 OVN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a URL first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please install Cloudflared first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terminal output copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloudflare URL copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModalSpinner</name>
    <message>
        <source>Please wait</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MyApp</name>
    <message>
        <source>Received %1 OVN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NodeStatusLine</name>
    <message>
        <source>just now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 s ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 min ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 h ago</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 block</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 blocks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the chain from %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 node</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 nodes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · last chain from %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> · no chain read yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows every stored node and how it last answered</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NodeStatusScreen</name>
    <message>
        <source>answered in %1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>refused with status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not yet asked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The nodes this wallet knows, in the order they are asked, and how each last answered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>at block %1 (%2…)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OnboardingScreen</name>
    <message>
        <source>Welcome to Orvantis!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trusted by millions, Orvantis Wallets is a secure wallet making the world of web3 accessible to all.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage your digital assets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store, spend and send digital assets .</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your gateway to web3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login with Orvantis and make transactions to invest, earn, play games, sell and more!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Introduction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordEntryScreen</name>
    <message>
        <source>Welcome Back!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter your password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect password. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Export CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QRScannerScreen</name>
    <message>
        <source>Camera view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan QR Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No camera found. Connect a camera to scan a QR code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera could not be used: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiveScreen</name>
    <message>
        <source>Receive</source>
        <translation type="unfinished">Empfangen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No public address found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QR code of your address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan the QR code to receive payment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies the full address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>REQUEST PAYMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Payment request functionality not implemented yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SendTransactionScreen</name>
    <message>
        <source>Send Orvantis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Orvantis Coins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter recipient address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan QR code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Balance: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter an amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a valid number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a recipient address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to send transaction: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to scan QR code: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Spinner</name>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TransactionDetailsScreen</name>
    <message>
        <source>Transaction Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy amount</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Amount copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transaction ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy transaction ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transaction ID copied to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TransactionListModel</name>
    <message>
        <source>Sent %1 OVN to %2 on %3, transaction ID %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received %1 OVN from %2 on %3, transaction ID %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WalletScreen</name>
    <message>
        <source>Error loading wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wallet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mining</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wallet Overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Balance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receive</source>
        <translation>Empfangen</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Recent Transactions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No transactions yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Balance %1 OVN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logout failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logged out, but could not remove: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WordFieldChain</name>
    <message>
        <source>Suggested words</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a recovery word</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These words are not a valid recovery phrase. Check their order and spelling.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
