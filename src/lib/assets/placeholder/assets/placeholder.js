// Stands in for the page until ui/ is built: proves scripts load from the program.
document.getElementById("placeholder-status").textContent += " Scripts run.";
